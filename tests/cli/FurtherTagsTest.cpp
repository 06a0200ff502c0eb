// The tags beyond the window's five through belvane-cli, end to end: show's lines and keys
// only for a tag the file holds, write's --KEY and --drop, the dry runs, and apply's texts and
// nulls, with the bytes each file holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/TagTable.h"

namespace belvane::testing {
namespace {

using Json = nlohmann::ordered_json;

// Runs the program with the test's folder as its working directory, so tests pass bare names such
// as a.vqf and the expected output holds no temporary path. `input` carries the JSON for apply;
// the other commands leave it empty.
ProcessResult Cli(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = {}) {
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = input;
  return RunProcess(BELVANE_CLI_PATH, args, options);
}

// Every file built here from this stream ends in the same 600 bytes, so a whole-file comparison
// also shows that a rewrite carried the stream over unchanged.
const std::string kStream = PatternBytes(600, 4);

// The chunks before DATA, by ID and payload.
using Chunks = std::vector<std::pair<std::string, std::string>>;

// A header with some of the further tags, one of them twice.
const Chunks kTagged = {{"COMM", CommPayload(1, 96, 44)},
                        {"NAME", "Title"},
                        {"GENR", "Jazz"},
                        {"ALBM", "Old"},
                        {"ALBM", "Album"},
                        {"TRCK", ""},
                        {"NOTE", "a\nb"}};

// Builds the starting file and the expected one in the same way. Comparing the two as whole files
// therefore covers the order, lengths and payloads of the chunks as well as the text under test.
std::string FileOf(const Chunks& chunks) {
  VqfBuilder builder;
  for (const auto& [id, payload] : chunks) builder.Add(id, payload);
  return builder.Data(kStream, 600).Build();
}

std::string TaggedFile() { return FileOf(kTagged); }

// Gives every chunk with this ID the new text: for ALBM both "Old" and "Album" change, which is
// what a write must do with a repeated tag. An ID the list lacks changes nothing, so an expected
// insertion needs Appended instead.
Chunks Replaced(Chunks chunks, const std::string& id, const std::string& text) {
  for (auto& chunk : chunks)
    if (chunk.first == id) chunk.second = text;
  return chunks;
}

// Drops every chunk with one of the IDs, so removing ALBM takes both of its chunks away.
Chunks Without(Chunks chunks, const std::vector<std::string>& ids) {
  std::erase_if(
      chunks, [&](const auto& chunk) { return std::find(ids.begin(), ids.end(), chunk.first) != ids.end(); });
  return chunks;
}

// The new chunk goes last in the list, which FileOf places directly before DATA.
Chunks Appended(Chunks chunks, const std::string& id, const std::string& text) {
  chunks.emplace_back(id, text);
  return chunks;
}

TEST(FurtherTags, ShowPrintsALineForEachOneTheFileHolds) {
  TempDir dir;
  dir.Write("a.vqf", TaggedFile());
  const ProcessResult result = Cli(dir, {"show", "a.vqf"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The last ALBM chunk is the one shown, so "Old" appears nowhere. TRCK is present but empty and
  // still gets its line, whereas a further tag the file lacks gets none. The 48 is the 96 of COMM
  // divided by two channels, and the line break in the note is escaped to keep it on one line.
  EXPECT_EQ(result.out,
            "a.vqf\n"
            "  ch:                 Stereo (2) \n"
            "  kbps/ch:            48 \n"
            "  kHz:                44 \n"
            "  Title:              Title\n"
            "  Author:\n"
            "  Copyright:\n"
            "  Comment:\n"
            "  Permission to save: no\n"
            "  Filename:\n"
            "  Album:              Album\n"
            "  Track:\n"
            "  Genre:              Jazz\n"
            "  Note:               a\\x0Ab\n"
            "  HeaderPtr:          DATA\n");
}

TEST(FurtherTags, ShowJsonHasAKeyForEachOneTheFileHoldsAndListsTheChunks) {
  TempDir dir;
  dir.Write("a.vqf", TaggedFile());
  dir.Write("empties.vqf", VqfBuilder()
                               .Add(std::string(4, '\0'), "")
                               .Add(std::string(4, '\0'), "")
                               .Add(std::string(4, '\0'), "")
                               .Add("SING", "s")
                               .Data("", 0)
                               .HeaderSize(0)
                               .Build());
  const ProcessResult result = Cli(dir, {"show", "--json", "a.vqf", "empties.vqf"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Json json = Json::parse(result.out);

  // ordered_json keeps keys in the order of the parsed text, so this comparison pins their order
  // as well as their presence.
  std::vector<std::string> keys;
  for (const auto& item : json[0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"file",        "title",    "author",         "copyright",
                                            "comment",     "filename", "has_file_chunk", "album",
                                            "track",       "genre",    "note",           "header_ptr",
                                            "version",     "channels", "bitrate_kbps",   "kbps_per_channel",
                                            "sample_rate", "duration", "chunks",         "chunks_cut",
                                            "error"}));
  EXPECT_EQ(json[0]["album"], "Album");
  EXPECT_EQ(json[0]["track"], "");
  // JSON carries the real line break; only the plain listing writes it as \x0A.
  EXPECT_EQ(json[0]["note"], "a\nb");
  // Offsets count from the start of the file. The first chunk follows the 16-byte header, and each
  // chunk takes 8 bytes for ID and length plus its payload: COMM at 16 with 12 bytes puts NAME at
  // 16 + 8 + 12 = 36, and NAME's 5 bytes put GENR at 49.
  EXPECT_EQ(json[0]["chunks"], Json::parse(R"([{"id": "COMM", "offset": 16, "length": 12},
      {"id": "NAME", "offset": 36, "length": 5}, {"id": "GENR", "offset": 49, "length": 4},
      {"id": "ALBM", "offset": 61, "length": 3}, {"id": "ALBM", "offset": 72, "length": 5},
      {"id": "TRCK", "offset": 85, "length": 0}, {"id": "NOTE", "offset": 93, "length": 3},
      {"id": "DATA", "offset": 104, "length": 600}])"));

  EXPECT_EQ(json[1]["singer"], "s");
  EXPECT_FALSE(json[1].contains("album"));
  // The three empty chunks share one entry with a count, yet the offsets still allow for each of
  // them: 16 + 3 * 8 = 40 for SING.
  EXPECT_EQ(json[1]["chunks"], Json::parse(R"([{"id": "\u0000\u0000\u0000\u0000", "offset": 16, "length": 0,
      "count": 3}, {"id": "SING", "offset": 40, "length": 1}, {"id": "DATA", "offset": 49, "length": 0}])"));
}

struct WriteCase {
  std::string name;
  std::vector<std::string> options;
  Chunks expected;
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name.
void PrintTo(const WriteCase& test, std::ostream* out) { *out << test.name; }

std::vector<WriteCase> WriteCases() {
  // An empty text and a drop differ: --words= leaves a WORD chunk of length 0, while --drop leaves
  // no chunk at all. CodePageText turns the argument's 9 UTF-8 bytes into 5 single-byte
  // characters, with the euro sign as 0x80.
  std::vector<WriteCase> cases = {
      {"ReplacesInPlace", {"--album=New"}, Replaced(kTagged, "ALBM", "New")},
      {"RemovesEveryChunk", {"--drop=album"}, Without(kTagged, {"ALBM"})},
      {"RemovesSeveral",
       {"--drop=album", "--drop", "genre", "--drop=title"},
       Without(kTagged, {"ALBM", "GENR", "NAME"})},
      {"EmptyTextWritesAnEmptyChunk", {"--words="}, Appended(kTagged, "WORD", "")},
      {"NoteKeepsItsLineBreaks", {"--note=x\ny"}, Replaced(kTagged, "NOTE", "x\ny")},
      {"CodePageText",
       {"--composer=\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
       Appended(kTagged, "MUSC", "\xe9t\xe9 \x80")},
  };
  // Every option of a further tag the file lacks inserts that tag before DATA.
  for (const char* key :
       {"arranger", "band", "conductor", "publisher", "producer", "personnel", "remixer", "singer"}) {
    // The lookup is dereferenced unchecked, so each key in the list must be a name the tag table
    // knows.
    const std::string id = ToString(kTagTable[*TagIndexNamed(key)].Id);
    cases.push_back(
        {std::string("Inserts_") + key, {std::string("--") + key + "=v"}, Appended(kTagged, id, "v")});
  }
  return cases;
}

class FurtherTagsWrite : public ::testing::TestWithParam<WriteCase> {};

// The options go before the file name, and stderr must stay empty, so a mere warning fails the
// case too.
TEST_P(FurtherTagsWrite, WritesWhatTheOptionsSay) {
  TempDir dir;
  dir.Write("a.vqf", TaggedFile());
  std::vector<std::string> args{"write"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back("a.vqf");
  const ProcessResult result = Cli(dir, args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileOf(GetParam().expected));
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, FurtherTagsWrite, ::testing::ValuesIn(WriteCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

// The conflict is refused whichever option comes first, as the first two cases show. The others
// are a name --drop does not take and a character the tags' code page lacks; for them only the
// option's name is looked for. All end with exit code 2 and leave the file's bytes alone.
TEST(FurtherTags, WriteRefusesATagBothWrittenAndRemoved) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--album=x", "--drop=album"}, "belvane-cli: --drop=album: cannot remove the tag --album writes\n"},
      {{"--drop=filename", "--filename=x"},
       "belvane-cli: --drop=filename: cannot remove the tag --filename writes\n"},
      {{"--drop=rating"}, "--drop"},
      {{"--album=\xe6\x97\xa5"}, "--album"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(options));
    TempDir dir;
    dir.Write("a.vqf", TaggedFile());
    std::vector<std::string> args{"write"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("a.vqf");
    const ProcessResult result = Cli(dir, args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), TaggedFile());
  }
}

TEST(FurtherTags, DropFileNameIsDropFilename) {
  TempDir dir;
  const std::string withName =
      VqfBuilder().Add("FILE", "song.vqf").Add("ALBM", "a").Data(kStream, 600).Build();
  dir.Write("a.vqf", withName);
  dir.Write("b.vqf", withName);
  EXPECT_EQ(Cli(dir, {"write", "--drop-filename", "a.vqf"}).exitCode, 0);
  EXPECT_EQ(Cli(dir, {"write", "--drop=filename", "b.vqf"}).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), VqfBuilder().Add("ALBM", "a").Data(kStream, 600).Build());
  // a.vqf has just been matched against a known file, so this equality pins b.vqf to the same
  // bytes.
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), ReadWholeFile(dir.File("a.vqf")));
}

TEST(FurtherTags, DryRunsListWhatWouldChange) {
  TempDir dir;
  dir.Write("a.vqf", TaggedFile());
  // --track= and --drop=band ask for what already holds, an empty track and no band, so neither
  // gets a line. --singer= does, because going from no chunk to an empty one is a change.
  const ProcessResult write = Cli(dir, {"write", "--dry-run", "--album=A", "--drop=genre",
                                        "--track=", "--drop=title", "--drop=band", "--singer=", "a.vqf"});
  EXPECT_EQ(write.exitCode, 0) << write.err;
  EXPECT_EQ(write.out,
            "would write a.vqf\n"
            // The window's five keep their keys, empty once removed, as show then prints them.
            "  title: \"Title\" -> \"\"\n"
            "  album: \"Album\" -> \"A\"\n"
            "  genre: \"Jazz\" -> null\n"
            "  singer: null -> \"\"\n");

  // The album set here is the text already shown, and the null comment is for a tag the file
  // lacks, so neither counts as a change. Only the removed note and the added words are listed.
  Json json = Json::parse(Cli(dir, {"show", "--json", "a.vqf"}).out);
  json[0]["note"] = nullptr;
  json[0]["words"] = "w";
  json[0]["album"] = "Album";
  json[0]["comment"] = nullptr;
  const ProcessResult apply = Cli(dir, {"apply", "--dry-run"}, json.dump());
  EXPECT_EQ(apply.exitCode, 0) << apply.err;
  EXPECT_EQ(apply.out,
            "would write a.vqf\n"
            "  note: \"a\\x0Ab\" -> null\n"
            "  words: null -> \"w\"\n");
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), TaggedFile());
}

// show --json, edited with further keys and nulls, through apply, and back again.
TEST(FurtherTags, ApplyRoundTripsTextsAndNulls) {
  TempDir dir;
  dir.Write("a.vqf", TaggedFile());
  dir.Write("b.vqf", TaggedFile());
  Json json = Json::parse(Cli(dir, {"show", "--json", "a.vqf", "b.vqf"}).out);
  // The edits cover each kind of value: a text replaces or inserts, null removes, and an empty
  // text leaves an empty chunk. The erased track key means the tag is left alone, so TRCK must
  // survive, and null for the absent publisher does nothing.
  json[0]["album"] = "New album";
  json[0]["genre"] = nullptr;
  json[0].erase("track");
  json[0]["note"] = "";
  json[0]["title"] = nullptr;
  json[0]["composer"] = "Someone";
  json[0]["publisher"] = nullptr;

  const ProcessResult result = Cli(dir, {"apply", "-"}, json.dump());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "written a.vqf\nunchanged b.vqf\n");
  EXPECT_EQ(
      ReadWholeFile(dir.File("a.vqf")),
      FileOf(Appended(Replaced(Replaced(Without(kTagged, {"NAME", "GENR"}), "ALBM", "New album"), "NOTE", ""),
                      "MUSC", "Someone")));
  // Its album is given as "Album", the text show reports, so the earlier "Old" chunk must stay as
  // it was too.
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), TaggedFile());

  const Json shown = Json::parse(Cli(dir, {"show", "--json", "a.vqf"}).out);
  EXPECT_EQ(shown[0]["title"], "");
  EXPECT_FALSE(shown[0].contains("genre"));
  EXPECT_EQ(shown[0]["composer"], "Someone");
  // The removed title comes back from show as an empty text. Applying that must not insert an
  // empty NAME chunk, or the file would not count as unchanged.
  const ProcessResult again = Cli(dir, {"apply"}, shown.dump());
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "unchanged a.vqf\n");
}

}  // namespace
}  // namespace belvane::testing
