// FFmpeg reads VQF on its own terms; what it makes of a rewritten file shows that the header
// we write is one other programs understand, and that the stream came through untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "io/PosixFileSystem.h"
#include "tests/support/NewFile.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/HeaderSummary.h"
#include "vqf/Rewrite.h"
#include "vqf/TagTable.h"

namespace belvane {
namespace {

using testing::CreateEmpty;
using testing::PatternBytes;
using testing::RunProcess;
using testing::VqfBuilder;

// Twin VQ at 96 kbit/s stereo, 44 kHz, moves in packets of 559 or 560 bytes: this is 86 of them.
constexpr std::size_t kStreamBytes = 48096;

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

VqfBuilder StereoHeader() {
  return VqfBuilder().Comm(1, 96, 44).Data(PatternBytes(kStreamBytes, 11), kStreamBytes);
}

struct InteropCase {
  const char* name;
  VqfBuilder source;
  HeaderPtrChoice headerPtrChoice;
};

std::vector<InteropCase> Cases() {
  return {
      {"every tag replaced",
       StereoHeader()
           .Add("NAME", "Old title")
           .Add("AUTH", "Old author")
           .Add("(c) ", "Old copyright")
           .Add("COMT", "Old comment")
           .Add("FILE", "old.vqf"),
       kPtrDefault},
      {"every tag inserted", StereoHeader(), kPtrData},
      {"tags among other chunks",
       StereoHeader()
           .Add("COMT", "c")
           .Add("XTRA", PatternBytes(20000, 2))
           .Add("NAME", "n")
           .Add("NAME", "second"),
       kPtrDefault},
      {"further tags replaced where they stand",
       StereoHeader()
           .Add("GENR", "Old genre")
           .Add("NAME", "n")
           .Add("TRCK", "1")
           .Add("GENR", "")
           .Add("MUSC", "m"),
       kPtrDefault},
  };
}

// A text of its own for every tag beyond the window's five, so each value read back names
// the tag it was written as.
std::string FurtherText(TagIndex tag) {
  return std::string("New ") + kTagTable[tag].Noun + " " + std::to_string(tag);
}

TagEdits NewTags() {
  TagEdits edits;
  edits.Title = {true, "New title"};
  edits.Author = {true, "New author"};
  edits.Copyright = {true, "(C) 2001 Someone"};
  edits.Comment = {true, "First line\r\nSecond line"};
  edits.FileName = {true, true, "new name.vqf"};
  for (TagIndex tag = kWindowTagCount; tag < kTagCount; ++tag) edits.Write(tag, FurtherText(tag));
  return edits;
}

class FfmpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ffprobe_ = FindOnPath("ffprobe");
    ffmpeg_ = FindOnPath("ffmpeg");
    if (!ffprobe_.empty() && !ffmpeg_.empty()) return;
    if (std::getenv("CI")) FAIL() << "ffprobe and ffmpeg must be installed in CI (scripts/install-deps test)";
    GTEST_SKIP() << "ffprobe or ffmpeg not found on PATH; install ffmpeg to run the interoperability tests";
  }

  // Rewrites `from` into `to` through real files, as the batch does.
  static void RewriteInto(const std::string& from, const std::string& to, const TagEdits& edits) {
    PosixFileSystem files;
    auto source = files.OpenReadWrite(from);
    auto temp = CreateEmpty(files, to);
    RewriteHeader(*source, *temp, edits, [](int) {});
    source->Close();
    temp->Close();
  }

  nlohmann::json Probe(const std::string& path) const {
    const auto result =
        RunProcess(ffprobe_, {"-v", "error", "-show_format", "-show_streams", "-of", "json", path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return nlohmann::json::parse(result.out);
  }

  // The packet lines of a stream copy: size and hash of every packet, in order.
  std::vector<std::string> PacketHashes(const std::string& path) const {
    const auto result =
        RunProcess(ffmpeg_, {"-v", "error", "-i", path, "-map", "0", "-c", "copy", "-f", "framemd5", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> packets;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != '#') packets.push_back(line);
    return packets;
  }

  // The case's source as "song.vqf" in `dir`, rewritten with the new tags; returns the result's path.
  static std::string WriteNewTags(const InteropCase& test, const testing::TempDir& dir) {
    const std::string source = dir.Write("song.vqf", test.source.Build());
    TagEdits edits = NewTags();
    edits.HeaderPtr = test.headerPtrChoice;
    RewriteInto(source, dir.File("rewritten.vqf"), edits);
    return dir.File("rewritten.vqf");
  }

  std::string ffprobe_;
  std::string ffmpeg_;
};

TEST_F(FfmpegTest, ReadsTheTagsWeWrite) {
  for (const auto& test : Cases()) {
    SCOPED_TRACE(test.name);
    testing::TempDir dir;
    const auto probed = Probe(WriteNewTags(test, dir));
    const auto& tags = probed["format"]["tags"];
    EXPECT_EQ(tags.value("title", ""), "New title");
    EXPECT_EQ(tags.value("author", ""), "New author");
    EXPECT_EQ(tags.value("copyright", ""), "(C) 2001 Someone");
    EXPECT_EQ(tags.value("comment", ""), "First line\r\nSecond line");
    EXPECT_EQ(tags.value("filename", ""), "new name.vqf");
    // FFmpeg names the further tags it knows in its own words; each one it shows holds the
    // text written for one of them, and these three it is known to show.
    std::set<std::string> further;
    for (TagIndex tag = kWindowTagCount; tag < kTagCount; ++tag) further.insert(FurtherText(tag));
    std::size_t shown = 0;
    for (const auto& [key, value] : tags.items()) {
      if (std::set<std::string>{"title", "author", "copyright", "comment", "filename"}.count(key)) continue;
      // A chunk of no tag, which FFmpeg shows under its ID.
      if (key == "XTRA") continue;
      EXPECT_TRUE(further.count(value.get<std::string>())) << key << ": " << value;
      ++shown;
    }
    EXPECT_GE(shown, 3u);
    EXPECT_EQ(tags.value("genre", ""), FurtherText(*TagIndexNamed("genre")));
    EXPECT_EQ(tags.value("track", ""), FurtherText(*TagIndexNamed("track")));
    EXPECT_EQ(tags.value("composer", ""), FurtherText(*TagIndexNamed("composer")));
    ASSERT_EQ(probed["streams"].size(), 1u);
    EXPECT_EQ(probed["streams"][0].value("channels", 0), 2);
    EXPECT_EQ(probed["streams"][0].value("sample_rate", ""), "44100");
  }
}

TEST_F(FfmpegTest, SeesNoFileNameOnceItIsDropped) {
  testing::TempDir dir;
  const std::string source =
      dir.Write("song.vqf", StereoHeader().Add("NAME", "t").Add("FILE", "old.vqf").Build());
  TagEdits edits;
  edits.FileName = {true, false, "ignored"};
  RewriteInto(source, dir.File("rewritten.vqf"), edits);

  const auto tags = Probe(dir.File("rewritten.vqf"))["format"]["tags"];
  EXPECT_EQ(tags.value("title", ""), "t");
  EXPECT_FALSE(tags.contains("filename"));
}

TEST_F(FfmpegTest, SeesNoTagOnceItIsRemoved) {
  testing::TempDir dir;
  const std::string source = dir.Write(
      "song.vqf",
      StereoHeader().Add("GENR", "Jazz").Add("NAME", "t").Add("GENR", "Blues").Add("TRCK", "3").Build());
  TagEdits edits;
  edits.Remove(*TagIndexNamed("genre"));
  RewriteInto(source, dir.File("rewritten.vqf"), edits);

  const auto tags = Probe(dir.File("rewritten.vqf"))["format"]["tags"];
  EXPECT_EQ(tags.value("title", ""), "t");
  EXPECT_EQ(tags.value("track", ""), "3");
  EXPECT_FALSE(tags.contains("genre"));
}

// The figures show prints as numbers agree with what FFmpeg makes of the same stream: the
// same rate in Hz and channel count, and a duration within 1 %.
TEST_F(FfmpegTest, ReadsTheStreamsFiguresAsShowGivesThem) {
  struct Mode {
    std::int32_t channelMode, bitRate, sampleRate;
    int channels;
    const char* hertz;
  };
  const Mode modes[] = {
      {1, 96, 44, 2, "44100"}, {1, 80, 44, 2, "44100"}, {0, 20, 22, 1, "22050"}, {0, 24, 22, 1, "22050"}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(std::to_string(mode.bitRate) + " kbit/s");
    testing::TempDir dir;
    // Four seconds of stream, with a tag and the stored name before it.
    const std::size_t bytes = static_cast<std::size_t>(mode.bitRate) * 500;
    const std::string path =
        dir.Write("song.vqf", VqfBuilder()
                                  .Comm(mode.channelMode, mode.bitRate, mode.sampleRate)
                                  .Add("NAME", "t")
                                  .Add("FILE", "song.vqf")
                                  .Data(PatternBytes(bytes, 5), static_cast<std::uint32_t>(bytes))
                                  .Build());
    HeaderSummary summary;
    InspectHeader(path, summary);
    const auto probed = Probe(path);
    ASSERT_EQ(probed["streams"].size(), 1u);
    EXPECT_EQ(ChannelCountOf(summary), mode.channels);
    EXPECT_EQ(probed["streams"][0].value("channels", 0), mode.channels);
    EXPECT_EQ(std::to_string(*SampleRateHzOf(summary)), mode.hertz);
    EXPECT_EQ(probed["streams"][0].value("sample_rate", ""), mode.hertz);
    ASSERT_TRUE(DurationOf(summary));
    EXPECT_EQ(*DurationOf(summary), 4.0);
    const double probedSeconds = std::stod(probed["format"].value("duration", "0"));
    EXPECT_NEAR(probedSeconds, *DurationOf(summary), *DurationOf(summary) * 0.01);
  }
}

TEST_F(FfmpegTest, CopiesTheSamePacketsAsBefore) {
  for (const auto& test : Cases()) {
    SCOPED_TRACE(test.name);
    testing::TempDir dir;
    const std::string rewritten = WriteNewTags(test, dir);
    const auto before = PacketHashes(dir.File("song.vqf"));
    EXPECT_EQ(before.size(), 86u);
    EXPECT_EQ(PacketHashes(rewritten), before);
  }
}

}  // namespace
}  // namespace belvane
