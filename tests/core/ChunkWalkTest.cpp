// The one walk behind the inspection and the rewrite: every tag of the table read, the
// chunk list and the other facts it keeps, and runs of empty chunks taken in one step with
// the result of taking them one by one, in memory and over a sparse file's holes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "io/PosixFileSystem.h"
#include "tests/support/LargeFiles.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/HeaderSummary.h"

namespace belvane {

void PrintTo(const ChunkEntry& entry, std::ostream* out) {
  *out << "{" << ::testing::PrintToString(ToString(entry.Id)) << " @" << entry.Offset << " len "
       << entry.Length << " x" << entry.Count << "}";
}

namespace {

using testing::BigEndian32;
using testing::PatternBytes;
using testing::VqfBuilder;

const char* const kBeyondEnd = "Read beyond end of file";
const std::string kEmpty(8, '\0');

struct Outcome {
  HeaderSummary summary;
  std::optional<std::string> error;
};

Outcome InspectBytes(const std::string& bytes, std::size_t maxChunk = 0) {
  Outcome outcome;
  MemoryFile file(bytes, maxChunk);
  try {
    InspectHeader(file, outcome.summary);
  } catch (const Error& error) {
    outcome.error = error.what();
  }
  return outcome;
}

// Key to text of every tag the file holds.
std::map<std::string, std::string> HeldTags(const HeaderSummary& summary) {
  std::map<std::string, std::string> held;
  for (TagIndex tag = 0; tag < kTagCount; ++tag)
    if (summary.Holds(tag)) held[kTagTable[tag].Key] = summary.Text(tag);
  return held;
}

struct TagCase {
  const char* name;
  std::string bytes;
  std::map<std::string, std::string> held;
  std::optional<std::string> error;
};

TEST(ChunkWalk, ReadsEveryTagOfTheTable) {
  const std::vector<TagCase> cases = {
      {"every further tag",
       VqfBuilder()
           .Add("ALBM", "Album")
           .Add("TRCK", "7")
           .Add("GENR", "Jazz")
           .Add("ARNG", "Arranger")
           .Add("BAND", "Band")
           .Add("CDCT", "Conductor")
           .Add("LABL", "Label")
           .Add("MUSC", "Composer")
           .Add("NOTE", "a\r\nb")
           .Add("PROD", "Producer")
           .Add("PRSN", "Personnel")
           .Add("REMX", "Remixer")
           .Add("SING", "Singer")
           .Add("WORD", "Words")
           .Data("")
           .Build(),
       {{"album", "Album"},
        {"track", "7"},
        {"genre", "Jazz"},
        {"arranger", "Arranger"},
        {"band", "Band"},
        {"conductor", "Conductor"},
        {"publisher", "Label"},
        {"composer", "Composer"},
        {"note", "a\r\nb"},
        {"producer", "Producer"},
        {"personnel", "Personnel"},
        {"remixer", "Remixer"},
        {"singer", "Singer"},
        {"words", "Words"}},
       std::nullopt},
      {"the later chunk of an ID wins",
       VqfBuilder().Add("ALBM", "first").Add("ALBM", "second").Data("").Build(),
       {{"album", "second"}},
       std::nullopt},
      {"an empty chunk is held, with an empty text",
       VqfBuilder().Add("GENR", "").Data("").Build(),
       {{"genre", ""}},
       std::nullopt},
      {"a negative length reads nothing and the walk goes on",
       VqfBuilder().AddWithLength("TRCK", "", 0x80000000u).Add("ALBM", "a").Data("").Build(),
       {{"track", ""}, {"album", "a"}},
       std::nullopt},
      {"IDs are exact bytes",
       VqfBuilder().Add("albm", "x").Add("ALB ", "y").Add("TRCK", "1").Data("").Build(),
       {{"track", "1"}},
       std::nullopt},
      {"a zero byte stays in the text",
       VqfBuilder().Add("WORD", std::string("a\0b", 3)).Data("").Build(),
       {{"words", std::string("a\0b", 3)}},
       std::nullopt},
      {"the window's tags beside them",
       VqfBuilder().Add("NAME", "t").Add("SING", "s").Add("FILE", "").Data("").Build(),
       {{"title", "t"}, {"singer", "s"}, {"filename", ""}},
       std::nullopt},
      {"a text longer than the file keeps what came before",
       VqfBuilder().Add("ALBM", "kept").AddWithLength("ALBM", "abc", 0x7FFFFFFF).Build(),
       {{"album", "kept"}},
       kBeyondEnd},
      {"a text running past the end is not held",
       VqfBuilder().Add("BAND", "b").AddWithLength("NOTE", "abc", 10).Build(),
       {{"band", "b"}},
       kBeyondEnd},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Outcome outcome = InspectBytes(test.bytes);
    EXPECT_EQ(HeldTags(outcome.summary), test.held);
    EXPECT_EQ(outcome.error, test.error);
  }
}

TEST(ChunkWalk, KeepsTheChunkListTheStreamNumbersAndWhereTheStreamStarts) {
  const std::string bytes = VqfBuilder()
                                .Preamble("TWIN97012000")
                                .Comm(1, 96, 44)
                                .Add("NAME", "abc")
                                .AddWithLength("AUTH", "", 0xFFFFFFFFu)
                                .Data(PatternBytes(100), 0xDEADBEEFu)
                                .Build();
  const Outcome outcome = InspectBytes(bytes);
  ASSERT_EQ(outcome.error, std::nullopt);
  const HeaderSummary& summary = outcome.summary;
  EXPECT_EQ(summary.Chunks, (std::vector<ChunkEntry>{{MakeChunkId("COMM"), 16, 12, 1},
                                                     {MakeChunkId("NAME"), 36, 3, 1},
                                                     {MakeChunkId("AUTH"), 47, -1, 1},
                                                     {MakeChunkId("DATA"), 55, -559038737, 1}}));
  EXPECT_EQ(summary.Comm, (StreamNumbers{1, 96, 44}));
  EXPECT_EQ(summary.Preamble, "TWIN97012000");
  EXPECT_EQ(summary.StreamStart, 63);
  EXPECT_EQ(summary.FileSize, 163);

  // A COMM whose numbers cannot be shown keeps them, and the list ends with it.
  const Outcome stopped = InspectBytes(VqfBuilder().Add("NAME", "t").Comm(-1, 96, 44).Data("").Build());
  EXPECT_EQ(stopped.error, "Division by zero");
  EXPECT_EQ(stopped.summary.Comm, (StreamNumbers{-1, 96, 44}));
  EXPECT_EQ(stopped.summary.Chunks,
            (std::vector<ChunkEntry>{{MakeChunkId("NAME"), 16, 1, 1}, {MakeChunkId("COMM"), 25, 12, 1}}));
  EXPECT_EQ(stopped.summary.StreamStart, std::nullopt);

  const Outcome none = InspectBytes(VqfBuilder().Add("NAME", "t").Data("").Build());
  EXPECT_EQ(none.summary.Comm, std::nullopt);
}

// The heads of `count` empty chunks.
std::string EmptyChunks(std::size_t count) { return std::string(8 * count, '\0'); }

// A preamble and header size, then `body` from offset 16.
std::string Header(std::uint32_t headerSize, const std::string& body) {
  return "TWIN97012000" + BigEndian32(headerSize) + body;
}

std::string Data(std::uint32_t length, const std::string& stream = "stream") {
  return "DATA" + BigEndian32(length) + stream;
}

const ChunkId kZeroId{};

struct RunCase {
  const char* name;
  std::string bytes;
  std::vector<ChunkEntry> chunks;
  std::string headerPtr;
  std::optional<std::string> error;
};

void PrintTo(const RunCase& test, std::ostream* out) { *out << test.name; }

// Each file is walked through whole reads and through reads of three bytes at a time.
std::vector<RunCase> RunCases() {
  const std::string odd = "XTRA" + BigEndian32(3) + "abc";  // moves every later head off the grid of 8
  const std::string name = "NAME" + BigEndian32(1) + "t";
  return {
      {"a run then DATA",
       Header(24, EmptyChunks(3) + Data(9)),
       {{kZeroId, 16, 0, 3}, {kDataId, 40, 9, 1}},
       "DATA",
       std::nullopt},
      {"the header size inside a run designates an empty chunk",
       Header(8, EmptyChunks(3) + name + Data(0)),
       {{kZeroId, 16, 0, 3}, {kNameId, 40, 1, 1}, {kDataId, 49, 0, 1}},
       "",
       std::nullopt},
      {"a run reaching the end of the file",
       Header(0, EmptyChunks(5)),
       {{kZeroId, 16, 0, 5}},
       "",
       kBeyondEnd},
      {"a run then the ID DATA alone",
       Header(40, EmptyChunks(5) + std::string("DATA\0\0", 6)),
       {{kZeroId, 16, 0, 5}},
       "DATA",
       kBeyondEnd},
      {"a run then three zero bytes",
       Header(0, EmptyChunks(2) + std::string(3, '\0')),
       {{kZeroId, 16, 0, 2}},
       "",
       kBeyondEnd},
      {"a zero ID with a length is not empty",
       Header(0, EmptyChunks(1) + std::string(4, '\0') + BigEndian32(2) + "ab" + EmptyChunks(2) + Data(0)),
       {{kZeroId, 16, 0, 1}, {kZeroId, 24, 2, 1}, {kZeroId, 34, 0, 2}, {kDataId, 50, 0, 1}},
       "",
       std::nullopt},
      {"a length field alone is not empty",
       Header(100, std::string(4, '\0') + BigEndian32(0x01000000) + Data(0)),
       {{kZeroId, 16, 0x01000000, 1}},
       "",
       kBeyondEnd},
      {"runs off the grid of 8, across many blocks",
       Header(11 + 8 * 70000 + 9 + 8 * 100000,
              odd + EmptyChunks(70000) + name + EmptyChunks(100000) + Data(0, PatternBytes(5000))),
       {{MakeChunkId("XTRA"), 16, 3, 1},
        {kZeroId, 27, 0, 70000},
        {kNameId, 27 + 8 * 70000, 1, 1},
        {kZeroId, 27 + 8 * 70000 + 9, 0, 100000},
        {kDataId, 27 + 8 * 70000 + 9 + 8 * 100000, 0, 1}},
       "DATA",
       std::nullopt},
  };
}

class RunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTest, TakesARunAsItsChunksOneByOne) {
  for (const std::size_t maxChunk : {0, 3}) {
    SCOPED_TRACE(maxChunk);
    const Outcome outcome = InspectBytes(GetParam().bytes, maxChunk);
    EXPECT_EQ(outcome.summary.Chunks, GetParam().chunks);
    EXPECT_EQ(outcome.summary.HeaderPtr, GetParam().headerPtr);
    EXPECT_EQ(outcome.error, GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunTest, ::testing::ValuesIn(RunCases()));

// Through the file system's holes: the zeros are skipped without reading, with the result of
// reading them. The data after the hole starts off the grid of 8, inside a head.
TEST(ChunkWalk, PassesOverTheHolesOfASparseFile) {
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  testing::TempDir dir;
  const std::string odd = "XTRA" + BigEndian32(3) + "abc";
  // The first head at or past 3 MiB on the grid that begins at 27.
  constexpr std::int64_t kNameAt = 3 * kMiB + 3;
  const std::string tail = "NAME" + BigEndian32(2) + "ab" + Data(0, "stream");
  const std::string head = Header(static_cast<std::uint32_t>(kNameAt - 16), odd);
  const std::string path = dir.File("sparse.vqf");
  testing::WriteSparseFile(path, head, kNameAt + static_cast<std::int64_t>(tail.size()), {{kNameAt, tail}});

  HeaderSummary summary;
  InspectHeader(path, summary);
  const std::vector<ChunkEntry> expected{{MakeChunkId("XTRA"), 16, 3, 1},
                                         {kZeroId, 27, 0, static_cast<std::uint64_t>((kNameAt - 27) / 8)},
                                         {kNameId, kNameAt, 2, 1},
                                         {kDataId, kNameAt + 10, 0, 1}};
  EXPECT_EQ(summary.Chunks, expected);
  EXPECT_EQ(summary.HeaderPtr, "NAME");
  EXPECT_EQ(summary.Title, "ab");
  EXPECT_EQ(summary.StreamStart, kNameAt + 18);
  EXPECT_EQ(InspectBytes(testing::ReadWholeFile(path)).summary.Chunks, expected);

  // A hole to the end of a five-gibibyte file: every chunk empty, the last read crossing the end.
  const std::string zeros = dir.File("zeros.vqf");
  testing::WriteSparseFile(zeros, "", 5 * 1024 * kMiB, {});
  HeaderSummary empty;
  try {
    InspectHeader(zeros, empty);
    ADD_FAILURE() << "a file of zeros inspected cleanly";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), kBeyondEnd);
  }
  EXPECT_EQ(empty.Chunks, (std::vector<ChunkEntry>{{kZeroId, 16, 0, 671088638}}));
  EXPECT_EQ(empty.FileSize, 5 * 1024 * kMiB);
}

// A file opened, then cut short in place by another program before the walk reads it: the
// walk ends where the bytes end, as a walk over the cut bytes does, not where the size the
// opening found says. Cut in a title, in DATA's length field, in the stream, and in a comment
// longer than the first block read.
TEST(ChunkWalk, ReadsAFileCutAfterItWasOpenedAsCut) {
  const std::string shortFile = testing::SampleVqf("Title", 1000);
  const std::string longFile =
      testing::SampleTags().Add("NOTE", PatternBytes(9000)).Data(PatternBytes(500), 500).Build();
  const struct {
    const char* name;
    const std::string& bytes;
    std::size_t cut;
  } cases[] = {
      {"in the title", shortFile, 40},
      {"in DATA's length field", shortFile, 134},
      {"in the stream", shortFile, 600},
      {"in a long text", longFile, 6000},
  };
  testing::TempDir dir;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = dir.Write("cut.vqf", test.bytes);
    const FilePtr file = RealFileSystem().OpenReadOnly(path);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(test.cut)), 0);
    Outcome outcome;
    try {
      InspectHeader(*file, outcome.summary);
    } catch (const Error& error) {
      outcome.error = error.what();
    }
    const Outcome expected = InspectBytes(test.bytes.substr(0, test.cut));
    EXPECT_EQ(outcome.error, expected.error);
    EXPECT_EQ(outcome.summary.Chunks, expected.summary.Chunks);
    EXPECT_EQ(HeldTags(outcome.summary), HeldTags(expected.summary));
    EXPECT_EQ(outcome.summary.StreamStart, expected.summary.StreamStart);
  }
}

// A header of ever new chunks keeps a list of bounded length; the walk still reaches DATA.
TEST(ChunkWalk, EndsTheListAtItsLimit) {
  std::string body;
  for (std::size_t i = 0; i < kChunkListLimit + 10; ++i)
    body += "XTR" + std::string(1, char('a' + i % 2)) + BigEndian32(0);
  const Outcome outcome = InspectBytes(Header(0, body + "NAME" + BigEndian32(1) + "t" + Data(0)));
  EXPECT_EQ(outcome.error, std::nullopt);
  EXPECT_EQ(outcome.summary.Chunks.size(), kChunkListLimit);
  EXPECT_EQ(outcome.summary.Title, "t");
}

}  // namespace
}  // namespace belvane
