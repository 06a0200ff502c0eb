// What `belvane-cli show` prints as data: the stream's numbers, the version and the chunk
// list in JSON, the same objects as JSON Lines, CSV read back by RFC 4180's rules, and
// templates.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane {
namespace {

using nlohmann::json;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::VqfBuilder;

// Gathers the exit code and both output streams of one finished run. No exit code is checked here,
// so each caller states the one it expects.
ProcessResult Cli(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
  return testing::RunProcess(BELVANE_CLI_PATH, args, options);
}

// Shows one file as a single JSON Lines object. The exit code is left unchecked, as several
// callers pass files whose reading fails and look at the object's "error" instead.
json ShownObject(const std::string& path) {
  const ProcessResult result = Cli({"show", "--jsonl", path});
  // The first line break must also be the last character. With no output at all both sides are
  // npos and this check passes; it is then json::parse that throws and fails the test.
  EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one object, one line: " << result.out;
  return json::parse(result.out);
}

// One COMM chunk and the figures expected from it. Without `comm` the file gets no COMM chunk, and
// a null among the expected values means the key is there but holds null.
struct NumbersCase {
  const char* what;
  std::optional<std::array<std::int32_t, 3>> comm;  // channel mode, bit rate, sampling rate
  std::size_t streamBytes;
  json channels, bitrate, perChannel, sampleRate, duration, error;
};

TEST(ShowFormats, TheStreamsFiguresAreNumbers) {
  // The channels are the mode plus one, and the share per channel is a whole-number division: 100
  // kbit/s over 3 channels gives 33. The duration is bytes * 8 / (kbit/s * 1000), so 48096 bytes
  // at 96 give 4.008 s. Rates 44, 22 and 11 stand for 44100, 22050 and 11025 Hz, others are
  // multiplied by 1000, which for INT_MAX needs more than 32 bits. Mode -1 gives 0 channels to
  // divide by; mode -2 gives -1, and INT_MIN / -1 does not fit in 32 bits.
  const NumbersCase cases[] = {
      {"stereo at 96 kbit/s, 44 kHz", {{1, 96, 44}}, 48096, 2, 96, 48, 44100, 4.008, nullptr},
      {"mono at 20 kbit/s, 22 kHz", {{0, 20, 22}}, 5000, 1, 20, 20, 22050, 2.0, nullptr},
      {"mono at 16 kbit/s, 11 kHz", {{0, 16, 11}}, 1000, 1, 16, 16, 11025, 0.5, nullptr},
      {"three channels, an uneven share, 48 kHz", {{2, 100, 48}}, 0, 3, 100, 33, 48000, 0.0, nullptr},
      {"a bit rate of 0 has no duration", {{1, 0, 44}}, 100, 2, 0, 0, 44100, nullptr, nullptr},
      {"a negative bit rate has no duration", {{1, -96, 8}}, 100, 2, -96, -48, 8000, nullptr, nullptr},
      {"no channel: the reading stops",
       {{-1, 20, 22}},
       100,
       0,
       20,
       nullptr,
       22050,
       nullptr,
       "Division by zero"},
      {"a quotient that does not fit",
       {{-2, INT_MIN, 44}},
       100,
       -1,
       INT_MIN,
       nullptr,
       44100,
       nullptr,
       "Integer overflow"},
      {"the largest rate, in Hz", {{1, 96, INT_MAX}}, 12000, 2, 96, 48, 2147483647000, 1.0, nullptr},
      {"no COMM chunk", std::nullopt, 100, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  testing::TempDir dir;
  for (const NumbersCase& test : cases) {
    SCOPED_TRACE(test.what);
    // A fresh builder for each case, so no chunk of the case before is carried over.
    VqfBuilder builder;
    if (test.comm) builder.Comm((*test.comm)[0], (*test.comm)[1], (*test.comm)[2]);
    const std::string path = dir.Write("song.vqf", builder.Add("NAME", "n")
                                                       .Data(testing::PatternBytes(test.streamBytes),
                                                             static_cast<std::uint32_t>(test.streamBytes))
                                                       .Build());
    const json object = ShownObject(path);
    // The object is const, so operator[] cannot add a missing key: every key read here must be
    // present, with null where there is no figure.
    EXPECT_EQ(object["channels"], test.channels);
    EXPECT_EQ(object["bitrate_kbps"], test.bitrate);
    EXPECT_EQ(object["kbps_per_channel"], test.perChannel);
    EXPECT_EQ(object["sample_rate"], test.sampleRate);
    EXPECT_EQ(object["duration"], test.duration);
    EXPECT_EQ(object["error"], test.error);
  }
}

TEST(ShowFormats, TheDurationCountsTheBytesAfterDataWhateverItsLengthSays) {
  testing::TempDir dir;
  // The length field says 0, as many writers leave it; 24000 bytes follow at 96 kbit/s.
  const std::string path =
      dir.Write("song.vqf", VqfBuilder().Comm(1, 96, 44).Data(testing::PatternBytes(24000), 0).Build());
  // 24000 * 8 / 96000 is 2 s; reckoned from the length field it would be 0.
  EXPECT_EQ(ShownObject(path)["duration"], 2.0);
}

TEST(ShowFormats, TheVersionIsThePreamblesLastEightBytes) {
  // The explicit length of 12 keeps the zero byte, at which a plain literal would end. The second
  // version is expected to be 9 bytes long, not 8, because the single byte E9 becomes two bytes in
  // UTF-8; its trailing spaces stay.
  const std::pair<std::string, json> cases[] = {
      {std::string("TWIN97012000", 12), "97012000"},
      // Decoded like a text and kept whole, whatever the first four bytes are.
      {std::string("RIFF\xe9\0 1.0  ", 12), std::string("\u00E9\0 1.0  ", 9)},
  };
  testing::TempDir dir;
  for (const auto& [preamble, version] : cases) {
    const std::string path = dir.Write("song.vqf", VqfBuilder().Preamble(preamble).Data("").Build());
    EXPECT_EQ(ShownObject(path)["version"], version);
  }
  // Eight bytes end inside the twelve-byte preamble. The version is then null, not the "9701" that
  // was there.
  const json cut = ShownObject(dir.Write("short.vqf", "TWIN9701"));
  EXPECT_TRUE(cut["version"].is_null());
  EXPECT_EQ(cut["error"], "Read beyond end of file");
}

TEST(ShowFormats, AChunkListCutAtItsLimitSaysSo) {
  testing::TempDir dir;
  // Each call writes the same chunks.vqf, so a file has to be shown before the next one is made.
  const auto withChunks = [&](std::size_t count) {
    VqfBuilder builder;
    for (std::size_t i = 0; i < count; ++i) builder.Add("XTRA", "");
    return dir.Write("chunks.vqf", builder.Data("stream").Build());
  };
  // 65 535 chunks and DATA fill the list exactly.
  const json whole = ShownObject(withChunks(65535));
  EXPECT_EQ(whole["chunks"].size(), 65536u);
  EXPECT_EQ(whole["chunks"].back()["id"], "DATA");
  EXPECT_EQ(whole["chunks_cut"], false);
  // One more, and DATA is left out.
  const json cut = ShownObject(withChunks(65536));
  // The list stops at 65536 entries, all of them XTRA here, but the reading goes on: "header_ptr"
  // still names DATA, and a cut list is no error.
  EXPECT_EQ(cut["chunks"].size(), 65536u);
  EXPECT_EQ(cut["chunks"].back()["id"], "XTRA");
  EXPECT_EQ(cut["chunks_cut"], true);
  EXPECT_EQ(cut["header_ptr"], "DATA");
  EXPECT_TRUE(cut["error"].is_null());
}

// The values hold what each form has to escape or keep: commas, quotes, outer spaces, both kinds
// of line break and a byte outside ASCII. Other tests rely on the exact layout, through the chunk
// offsets they expect and the place where they cut the file, so a change here must be followed
// there.
std::string Tagged() {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", "Night, \"Train\"")
      .Add("AUTH", " spaced ")
      .Add("COMT", "one,\r\ntwo\n\"three\"")
      .Add("GENR", "Caf\xe9")
      .Data("stream", 6)
      .Build();
}

TEST(ShowFormats, JsonLinesAreTheArraysObjectsOneALine) {
  testing::TempDir dir;
  const std::string a = dir.Write("a.vqf", Tagged());
  const std::string b = dir.Write("b.vqf", VqfBuilder().Data("").Build());
  const std::string missing = dir.File("missing.vqf");
  const ProcessResult lines = Cli({"show", "--jsonl", a, b, missing});
  const ProcessResult array = Cli({"show", "--json", a, b, missing});
  // The missing file alone makes the exit code 1; it still gets an object of its own, hence three
  // lines below.
  EXPECT_EQ(lines.exitCode, 1);
  EXPECT_EQ(lines.err, "belvane-cli: " + missing + ": File not found\n");
  const json all = json::parse(array.out);
  std::istringstream stream(lines.out);
  std::size_t index = 0;
  for (std::string line; std::getline(stream, line); ++index) {
    // Stops the test before all[index] would reach past the array if there were more lines than
    // objects.
    ASSERT_LT(index, all.size());
    EXPECT_EQ(json::parse(line), all[index]);
  }
  EXPECT_EQ(index, 3u);
}

// A CSV reader held to RFC 4180 alone: a quoted field may hold commas, quotes (doubled) and
// line breaks; an unquoted one none of them. Records end at a line break outside quotes.
// Nothing when the text breaks a rule.
std::optional<std::vector<std::vector<std::string>>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::size_t at = 0;
  while (at < text.size()) {
    std::string field;
    // Only a quote as the very first character opens a quoted field.
    if (text[at] == '"') {
      for (++at;; ++at) {
        if (at >= text.size()) return std::nullopt;
        if (text[at] == '"') {
          // Of a doubled quote one is kept and the second skipped, so "a""b" within quotes reads
          // as a"b. A single quote closes the field.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        field += text[at];
      }
    } else {
      // Stops at once on a comma or line break, which makes an empty field: "a,\n" reads as "a"
      // and "". A quote or carriage return is refused here, so a record has to end in a bare line
      // feed.
      while (at < text.size() && text[at] != ',' && text[at] != '\n') {
        if (text[at] == '"' || text[at] == '\r') return std::nullopt;
        field += text[at++];
      }
    }
    record.push_back(field);
    if (at >= text.size()) return std::nullopt;  // every record ends with its line break
    if (text[at] == ',') {
      ++at;
      continue;
    }
    // After a closing quote only a comma or a line break may follow; "a"b is refused here.
    if (text[at] != '\n') return std::nullopt;
    ++at;
    records.push_back(std::move(record));
    // A moved-from vector has no promised content, so it is emptied before the next record is
    // gathered.
    record.clear();
  }
  return records;
}

// Whether a CSV cell holds the JSON value: a text as it stands, null as nothing, anything
// else as its JSON text.
bool CellHolds(const std::string& cell, const json& value) {
  // Texts are settled first, so a tag that looks like a number is compared as it stands and never
  // parsed.
  if (value.is_string()) return cell == value.get<std::string>();
  if (value.is_null()) return cell.empty();
  // The check by accept keeps a malformed cell from throwing: it counts as a mismatch and the test
  // can name its row and key.
  return json::accept(cell) && json::parse(cell) == value;
}

TEST(ShowFormats, CsvHasAColumnForEveryKeyAndReadsBackAsTheJson) {
  testing::TempDir dir;
  // The file's own name needs quoting too, and its line break must not end the record.
  const std::string a = dir.Write("a, \"odd\"\nname.vqf", Tagged());
  const std::string b = dir.Write("caf\xe9.vqf", VqfBuilder().Add("ALBM", "").Data("").Build());
  const ProcessResult csv = Cli({"show", "--csv", a, b});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  const auto records = ReadCsv(csv.out);
  ASSERT_TRUE(records) << csv.out;
  ASSERT_EQ(records->size(), 3u);
  // The order counts as well as the names: the checks by number further down, such as 8 for
  // "album" and 24 for "channels", count along this list.
  const std::vector<std::string> header{"file",        "file_base64",    "title",
                                        "author",      "copyright",      "comment",
                                        "filename",    "has_file_chunk", "album",
                                        "track",       "genre",          "arranger",
                                        "band",        "conductor",      "publisher",
                                        "composer",    "note",           "producer",
                                        "personnel",   "remixer",        "singer",
                                        "words",       "header_ptr",     "version",
                                        "channels",    "bitrate_kbps",   "kbps_per_channel",
                                        "sample_rate", "duration",       "chunks",
                                        "chunks_cut",  "error"};
  EXPECT_EQ((*records)[0], header);

  // The same files in the same order, so record `row` belongs to object `row - 1`, record 0 being
  // the header.
  const json objects = json::parse(Cli({"show", "--json", a, b}).out);
  for (std::size_t row = 1; row < records->size(); ++row) {
    const std::vector<std::string>& cells = (*records)[row];
    ASSERT_EQ(cells.size(), header.size());
    const json& object = objects[row - 1];
    for (std::size_t column = 0; column < header.size(); ++column) {
      const std::string& key = header[column];
      // A tag the file lacks has no key, and an empty cell.
      const json value = object.contains(key) ? object[key] : json();
      EXPECT_TRUE(CellHolds(cells[column], value)) << "row " << row << ", " << key << ": " << cells[column];
    }
  }
  EXPECT_EQ((*records)[1][0], a);
  EXPECT_EQ((*records)[1][2], "Night, \"Train\"");
  EXPECT_EQ((*records)[1][3], " spaced ");
  EXPECT_EQ((*records)[1][5], "one,\r\ntwo\n\"three\"");
  EXPECT_EQ((*records)[1][10], "Caf\u00E9");
  // The name's byte E9 is not valid UTF-8 by itself and is shown as U+FFFD.
  EXPECT_EQ((*records)[2][0], dir.Path() + "/caf\uFFFD.vqf");
  // An empty album and a missing one read alike here; JSON tells them apart.
  EXPECT_EQ((*records)[2][8], "");
  EXPECT_EQ((*records)[2][9], "");
  // This file has no COMM chunk, so its channels are null in JSON and empty here.
  EXPECT_EQ((*records)[2][24], "");
}

TEST(ShowFormats, ATemplateReplacesEachKeyAndReadsItsEscapes) {
  testing::TempDir dir;
  const std::string path = dir.Write("a.vqf", Tagged());
  // The doubled backslashes reach the program as single ones, so it is the program that turns \t
  // and \n into a tab and a line break. Control characters inside a tag come out as visible text
  // such as \x0D instead. Unknown escapes and a percent sign that starts no key stay as written,
  // and a missing tag or a null gives nothing. The duration is 6 * 8 / 96000 = 0.0005 s, and each
  // chunk starts 8 bytes plus its length after the one before: 36 + 8 + 14 = 58.
  const std::pair<std::string, std::string> cases[] = {
      {"%{title}", "Night, \"Train\""},
      {"%{channels}\\t%{sample_rate}\\n", "2\t44100\n"},
      {"%{comment}", "one,\\x0D\\x0Atwo\\x0A\"three\""},
      {"%{genre}|%{album}|%{kbps_per_channel}", "Caf\u00E9||48"},
      {"100%% %{has_file_chunk} 5% \\\\ \\q %x", "100% false 5% \\ \\q %x"},
      {"%{duration} %{error}", "0.0005 "},
      {"%{chunks}",
       "[{\"id\": \"COMM\", \"offset\": 16, \"length\": 12}, {\"id\": \"NAME\", \"offset\": 36, "
       "\"length\": 14}, {\"id\": \"AUTH\", \"offset\": 58, \"length\": 8}, {\"id\": \"COMT\", "
       "\"offset\": 74, \"length\": 17}, {\"id\": \"GENR\", \"offset\": 99, \"length\": 4}, {\"id\": "
       "\"DATA\", \"offset\": 111, \"length\": 6}]"},
      {"", ""},
  };
  for (const auto& [format, expected] : cases) {
    // The file is given twice to show that nothing is put between two results: a line break
    // appears only where the template asks for it.
    const ProcessResult result = Cli({"show", "--format", format, path, path});
    EXPECT_EQ(result.exitCode, 0) << format << ": " << result.err;
    EXPECT_EQ(result.out, expected + expected) << format;
  }
}

// Whatever the form, a file that cannot be read to its end is said on standard error, after
// what was found, which the data still carries.
TEST(ShowFormats, EveryFormSaysWhyAFileCouldNotBeRead) {
  testing::TempDir dir;
  const std::string good = dir.Write("good.vqf", Tagged());
  // COMM ends at byte 36, so 40 bytes leave the next chunk's id without its length. The title is
  // therefore never read, and the template case below expects it empty.
  const std::string cut = dir.Write("cut.vqf", Tagged().substr(0, 40));
  const std::string missing = dir.File("nosuch.vqf");
  const std::string said =
      "belvane-cli: " + cut + ": Read beyond end of file\nbelvane-cli: " + missing + ": File not found\n";
  // Each form is paired with a piece of its output that must appear, while the messages on
  // standard error must be the same for all of them.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "Title:              Night, \"Train\""},
      {{"--json"}, "\"error\": \"File not found\""},
      {{"--jsonl"}, "\"error\": \"Read beyond end of file\""},
      {{"--csv"}, ",File not found\n"},
      {{"--format=%{title}|%{error}\\n"}, "Night, \"Train\"|\n|Read beyond end of file\n|File not found\n"},
  };
  for (const auto& [form, data] : cases) {
    SCOPED_TRACE(::testing::PrintToString(form));
    std::vector<std::string> args{"show"};
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {good, cut, missing});
    const ProcessResult result = Cli(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, said);
    EXPECT_NE(result.out.find(data), std::string::npos) << result.out;
  }
  // A template that does not ask for %{error} still gives its line for a file that cannot be
  // opened, so the output keeps one line for each file.
  const ProcessResult alone = Cli({"show", "--format=%{title}\\n", missing});
  EXPECT_EQ(alone.out, "\n");
  EXPECT_EQ(alone.err, "belvane-cli: " + missing + ": File not found\n");
  EXPECT_EQ(alone.exitCode, 1);
}

TEST(ShowFormats, AWrongTemplateOrTwoFormsAreUsageErrors) {
  testing::TempDir dir;
  const std::string path = dir.Write("a.vqf", Tagged());
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"show", "--format=%{titel}", path}, "%{titel}"},
      {{"show", "--format=%{title", path}, "not closed"},
      {{"show", "--json", "--csv", path}, "--csv"},
      {{"show", "--jsonl", "--format=x", path}, "--format"},
      {{"show", "--json", "--jsonl", path}, "--json"},
  };
  for (const auto& [args, said] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProcessResult result = Cli(args);
    // A usage error gives 2, unlike the 1 of a file that could not be read, and nothing is printed
    // as data although the file itself is readable.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
  }
}

// The window and the companion write through "~temporary.vqf"; one caught in the middle of
// a write is said to be so, not taken for a damaged file.
TEST(ShowFormats, ATemporaryFileAnotherWriterIsWritingIsRefusedSayingSo) {
  // Large enough that the write lasts a while and can be caught halfway.
  constexpr std::size_t kStreamBytes = std::size_t{64} << 20;
  testing::TempDir dir;
  const std::string song =
      dir.Write("song.vqf", VqfBuilder().Comm(1, 96, 44).Data(testing::PatternBytes(kStreamBytes)).Build());
  const std::string temporary = dir.File("~temporary.vqf");
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    const pid_t writer = testing::StartProcess(BELVANE_CLI_PATH, {"write", "--title=New", song});
    // Must hold before any signal is sent: kill() with -1 signals every process it may, and with 0
    // the test's own process group.
    ASSERT_GT(writer, 0);
    // Stopped once its new version has begun, as a writer someone stopped with Ctrl+Z.
    struct stat info {};
    // The deadline ends the wait when the temporary file is never seen, for instance because the
    // write was over between two looks.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until &&
           (::stat(temporary.c_str(), &info) != 0 || info.st_size == 0))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(writer, SIGSTOP);
    // Looked at again after the stop, because the writer ran on between the last look and the
    // signal. The new version is longer than its stream, so a size below the stream's proves it
    // unfinished.
    if (::stat(temporary.c_str(), &info) == 0 && info.st_size > 0 &&
        static_cast<std::size_t>(info.st_size) < kStreamBytes) {
      caught = true;
      const ProcessResult text = Cli({"show", temporary});
      EXPECT_EQ(text.err,
                "belvane-cli: " + temporary + ": Another writer is writing through this file now\n");
      EXPECT_EQ(text.exitCode, 1);
      EXPECT_EQ(ShownObject(temporary)["error"], "Another writer is writing through this file now");
      // Its song is read as it stands meanwhile.
      EXPECT_TRUE(ShownObject(song)["error"].is_null());
    }
    ::kill(writer, SIGCONT);
    // The writer has to be let go on first, or this wait would never end. It then finishes
    // normally, and its pid stays its own until it is reaped here, so the signal cannot reach
    // another process even if the write had already ended.
    EXPECT_EQ(testing::WaitForProcess(writer), 0);
  }
  if (!caught) GTEST_SKIP() << "the writer was never caught in the middle of its write";
  // Once no writer is at it, a leftover is read as any file is.
  dir.Write("~temporary.vqf", VqfBuilder().Add("NAME", "left over").Data("").Build());
  // The same name is read without complaint now, so the refusal above depends on a writer being at
  // work and not on the name alone.
  EXPECT_EQ(ShownObject(temporary)["title"], "left over");
}

}  // namespace
}  // namespace belvane
