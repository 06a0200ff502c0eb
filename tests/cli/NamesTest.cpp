// Tags from file names (`write --from-name`) and names from tags (`rename --to`), end to end:
// a table of names and patterns, what each file holds and is called afterwards, refusals,
// clashes and dry runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

using Json = nlohmann::json;

// Runs the command with the test's folder as its working directory, so that the cases can pass
// relative names and find the same relative names in the messages.
ProcessResult Cli(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions options;
  options.cwd = dir.Path();
  return RunProcess(BELVANE_CLI_PATH, args, options);
}

// Shared by Untagged and Titled, so the files they build differ in their tags and not in their
// stream.
const std::string kStream = PatternBytes(500);

// Holds a title, "Old", in spite of its name: a successful write has a value to replace, and a
// refused one has a value to leave alone. It is built anew at each call and compared byte for
// byte, so two calls must give equal bytes.
std::string Untagged() { return VqfBuilder().Comm(1, 96, 44).Add("NAME", "Old").Data(kStream, 500).Build(); }

// One file name matched against one pattern. Whether `tags` is empty decides which half of the
// test runs, so a case fills either `tags` or `refusal`.
struct FromNameCase {
  const char* name;
  std::string pattern;
  std::string file;  // in a folder "sub"
  // What show --json then gives, key by key; nothing: refused with `refusal`.
  std::vector<std::pair<std::string, std::string>> tags;
  // The message without its start: the test puts "belvane-cli: ", the path and ": " before it and
  // a line end after it.
  std::string refusal = "";
};

// GoogleTest finds this by the type of its argument and prints the case's name in a failure, in
// place of the raw bytes of the struct.
void PrintTo(const FromNameCase& fromName, std::ostream* out) { *out << fromName.name; }

class FromNameTest : public ::testing::TestWithParam<FromNameCase> {};

// Runs the same command twice on one file, first dry and then for real. The order matters: the dry
// run must meet the file as built and leave it so for the write.
TEST_P(FromNameTest, SetsTheTagsTheNameHolds) {
  const FromNameCase& c = GetParam();
  TempDir dir;
  // The file lies in a folder to show that the pattern is matched against the last part of the
  // path: "sub/01 - Night Train.vqf" must give the track "01", not "sub/01".
  std::filesystem::create_directory(dir.File("sub"));
  const std::string path = "sub/" + c.file;
  dir.Write(path, Untagged());

  const ProcessResult dryRun = Cli(dir, {"write", "--dry-run", "--from-name=" + c.pattern, path});
  // Checked before the real write, after which a change made by the dry run could no longer be
  // told apart.
  EXPECT_EQ(ReadWholeFile(dir.File(path)), Untagged());
  const ProcessResult result = Cli(dir, {"write", "--from-name=" + c.pattern, path});

  // A refusal must read the same from both runs. For NoMatch it is "belvane-cli: sub/Night
  // Train.vqf: the name does not match %{track} - %{title}". The early return keeps the checks of
  // a successful write from running.
  if (c.tags.empty()) {
    const std::string said = "belvane-cli: " + path + ": " + c.refusal + "\n";
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, said);
    EXPECT_EQ(dryRun.err, said);
    EXPECT_EQ(ReadWholeFile(dir.File(path)), Untagged());
    return;
  }
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // A search backwards from position 0 can match nowhere but at the start, so this tests a prefix;
  // the lines for the tags may follow it.
  EXPECT_EQ(dryRun.out.rfind("would write " + path + "\n", 0), 0u) << dryRun.out;
  // show prints an array with an object for each file, hence the [0]. The object is const, so
  // looking up a key does not insert it: the keys in `tags` must be ones that show prints.
  const Json shown = Json::parse(Cli(dir, {"show", "--json", path}).out)[0];
  for (const auto& [key, text] : c.tags) {
    EXPECT_EQ(shown[key], text) << key;
    // Looks for the tag's line in the dry run by its key alone; the value is checked through show,
    // after the real write.
    EXPECT_NE(dryRun.out.find("  " + key + ": "), std::string::npos) << key << dryRun.out;
  }
}

// The extension is no part of what is matched: "(Live) 3. Go!.vqf" is held against its pattern as
// "(Live) 3. Go!", so the "!" can end it. The last two cases do match, and are refused afterwards
// for the text the placeholder took, which is why their messages begin with %{title}. In the last,
// the bytes E6 97 A5 are the one character U+65E5.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromNameTest,
    ::testing::Values(
        FromNameCase{"TrackAndTitle",
                     "%{track} - %{title}",
                     "01 - Night Train.vqf",
                     {{"track", "01"}, {"title", "Night Train"}}},
        // The first placeholder takes as little as lets the rest match.
        FromNameCase{"TheLastTakesTheRest",
                     "%{track} - %{title}",
                     "02 - Night Train - Live.VQF",
                     {{"track", "02"}, {"title", "Night Train - Live"}}},
        FromNameCase{"TextAroundThePlaceholders",
                     "(%{album}) %{track}. %{title}!",
                     "(Live) 3. Go!.vqf",
                     {{"album", "Live"}, {"track", "3"}, {"title", "Go"}}},
        FromNameCase{"AnExtensionInAnyCase", "%{title}", "Quiet.Vqf", {{"title", "Quiet"}}},
        FromNameCase{"CodePageCharacters",
                     "%{title}",
                     "Caf\xc3\xa9 \xe2\x82\xac.vqf",
                     {{"title", "Caf\xc3\xa9 \xe2\x82\xac"}}},
        FromNameCase{"NoMatch",
                     "%{track} - %{title}",
                     "Night Train.vqf",
                     {},
                     "the name does not match %{track} - %{title}"},
        FromNameCase{"APlaceholderTakesOneByteAtLeast",
                     "%{track} - %{title}",
                     " - Night.vqf",
                     {},
                     "the name does not match %{track} - %{title}"},
        FromNameCase{"NameNotUtf8",
                     "%{title}",
                     "caf\xe9.vqf",
                     {},
                     "%{title}: the text is not valid UTF-8 at its byte \\xE9"},
        FromNameCase{"NameOutsideTheCodePage",
                     "%{title}",
                     "\xe6\x97\xa5.vqf",
                     {},
                     "%{title}: the text has a character that Windows-1252 cannot hold: \"\xe6\x97\xa5\" "
                     "(U+65E5)"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A file holding the title, and the track when given.
std::string Titled(const std::string& title, const std::string& track = "") {
  // The title's chunk is added even when the title is empty, which AnEmptyTagKeepsTheName needs:
  // there the tag is present without text.
  VqfBuilder builder;
  builder.Comm(1, 96, 44).Add("NAME", title);
  // An empty track adds no chunk at all, so the file lacks the tag instead of holding an empty
  // one.
  if (!track.empty()) builder.Add("TRCK", track);
  return builder.Data(kStream, 500).Build();
}

// The files made and the files named are separate lists, so a case can name a file that does not
// exist, as ANameTooLong does with b.vqf, or name them in another order than they were made, as
// ANameLetGoOf does.
struct RenameCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // made first, in "sub/" when so named
  std::string pattern;
  // The order counts: what happens to an earlier file decides which names are free for a later
  // one.
  std::vector<std::string> named;  // the FILE arguments
  // What the real run prints; the dry run's text is derived from it in the test.
  std::string out;
  std::string err;
  // Lists "sub" too, since the test makes that folder in each case. Capitals sort before small
  // letters, so Song.vqf comes before a.vqf.
  std::vector<std::string> after;  // every name in the folder, sorted
  // Left empty, sub/ is not looked into.
  std::string subAfter = "";       // what sub/ holds afterwards, one name
};

void PrintTo(const RenameCase& rename, std::ostream* out) { *out << rename.name; }

class RenameTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameTest, NamesEachFileOfItsTagsAndNeverTakesAnothersPlace) {
  const RenameCase& c = GetParam();
  TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
  std::vector<std::string> args{"rename", "--to=" + c.pattern};
  args.insert(args.end(), c.named.begin(), c.named.end());
  std::vector<std::string> dryRunArgs = args;
  // Goes in after the subcommand, which must stay the first argument.
  dryRunArgs.insert(dryRunArgs.begin() + 1, "--dry-run");

  // Must come before the real run, as both have to start from the same files. The dry run has to
  // keep account of names itself: in TwoFilesOfOneName it reports a clash with a Same.vqf that is
  // not on the disk yet, and in ANameLetGoOf it counts b.vqf as free although the file is still
  // there.
  const ProcessResult dryRun = Cli(dir, dryRunArgs);
  const ProcessResult result = Cli(dir, args);

  // The dry run says what the rename then does, with "would rename" for "renamed".
  std::string predicted = c.out;
  // "renamed " has 8 characters and its replacement 13, so a step of 14 lands past the new text
  // and one character into the file name. In ANameLetGoOf the first match is at 0 and the search
  // goes on from 14, finding the second at 28.
  for (std::size_t at = 0; (at = predicted.find("renamed ", at)) != std::string::npos; at += 14)
    predicted.replace(at, 8, "would rename ");
  EXPECT_EQ(dryRun.out, predicted);
  EXPECT_EQ(dryRun.err, c.err);
  // One message is enough for exit code 1, even when another file was renamed, as in
  // TwoFilesOfOneName.
  EXPECT_EQ(result.exitCode, c.err.empty() ? 0 : 1) << result.err;
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(Names(dir.Path()), c.after);
  if (!c.subAfter.empty()) {
    EXPECT_EQ(Names(dir.File("sub")), std::vector<std::string>{c.subAfter});
  }
  // Whatever a file is called now, it holds what it held.
  for (const auto& [name, bytes] : c.files) {
    // Searches by content, wherever the file is now; an overwritten file would be found nowhere.
    // This needs files of one case to differ: the two titled "Same" do so by the track "2", or the
    // one left over would pass for both.
    bool kept = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
      kept = kept || (entry.is_regular_file() && ReadWholeFile(entry.path()) == bytes);
    EXPECT_TRUE(kept) << name;
  }
}

// The length 10 in the AC/DC case keeps the text after the zero byte, where a plain literal would
// end. In ANameTooLong the new name has 304 bytes, more than the 255 that Linux file systems
// commonly take, and the failure does not stop the next file from being tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameTest,
    ::testing::Values(RenameCase{"TrackAndTitle",
                                 {{"a.vqf", Titled("Night Train", "3")}},
                                 "%{track} - %{title}",
                                 {"a.vqf"},
                                 "renamed a.vqf -> 3 - Night Train.vqf\n",
                                 "",
                                 {"3 - Night Train.vqf", "sub"}},
                      RenameCase{"TheExtensionAsSpelled",
                                 {{"b.VQF", Titled("Song")}},
                                 "%{title}",
                                 {"b.VQF"},
                                 "renamed b.VQF -> Song.VQF\n",
                                 "",
                                 {"Song.VQF", "sub"}},
                      RenameCase{"SlashesAndZeroBytesBecomeUnderscores",
                                 {{"a.vqf", Titled(std::string("AC/DC\0live", 10))}},
                                 "%{title}",
                                 {"a.vqf"},
                                 "renamed a.vqf -> AC_DC_live.vqf\n",
                                 "",
                                 {"AC_DC_live.vqf", "sub"}},
                      RenameCase{"WithinItsFolder",
                                 {{"sub/a.vqf", Titled("Deep")}},
                                 "%{title}",
                                 {"sub/a.vqf"},
                                 "renamed sub/a.vqf -> sub/Deep.vqf\n",
                                 "",
                                 {"sub"},
                                 "Deep.vqf"},
                      // A name never loses what the old one held to a tag the file lacks.
                      RenameCase{"ATagTheFileLacksKeepsTheName",
                                 {{"a.vqf", Titled("Song")}},
                                 "%{album}-%{title}",
                                 {"a.vqf"},
                                 "",
                                 "belvane-cli: a.vqf: album is empty; the name is kept\n",
                                 {"a.vqf", "sub"}},
                      RenameCase{"AnEmptyTagKeepsTheName",
                                 {{"a.vqf", Titled("")}},
                                 "%{title}",
                                 {"a.vqf"},
                                 "",
                                 "belvane-cli: a.vqf: title is empty; the name is kept\n",
                                 {"a.vqf", "sub"}},
                      // The next write of another file would take it for a leftover.
                      RenameCase{
                          "NeverTheWritersName",
                          {{"a.vqf", Titled("~Temporary")}, {"b.vqf", Titled(".hidden")}},
                          "%{title}",
                          {"a.vqf", "b.vqf"},
                          "",
                          "belvane-cli: a.vqf: ~Temporary.vqf is a name the writers write new versions "
                          "through; the name is kept\n"
                          "belvane-cli: b.vqf: .hidden.vqf begins with a dot, which hides it; the name is "
                          "kept\n",
                          {"a.vqf", "b.vqf", "sub"}},
                      // The real run says so when it renames; the dry run says the same.
                      RenameCase{"ANameTooLong",
                                 {{"a.vqf", Titled(std::string(300, 'x'))}},
                                 "%{title}",
                                 {"a.vqf", "b.vqf"},
                                 "",
                                 "belvane-cli: a.vqf: I/O error 36 (File name too long)\n"
                                 "belvane-cli: b.vqf: File not found\n",
                                 {"a.vqf", "sub"}},
                      RenameCase{"NamedSoAlready",
                                 {{"Song.vqf", Titled("Song")}},
                                 "%{title}",
                                 {"Song.vqf"},
                                 "unchanged Song.vqf\n",
                                 "",
                                 {"Song.vqf", "sub"}},
                      RenameCase{"NeverOverAnotherFile",
                                 {{"a.vqf", Titled("Song")}, {"Song.vqf", "another file"}},
                                 "%{title}",
                                 {"a.vqf"},
                                 "",
                                 "belvane-cli: a.vqf: A file of the new name exists\n",
                                 {"Song.vqf", "a.vqf", "sub"}},
                      RenameCase{"TwoFilesOfOneName",
                                 {{"a.vqf", Titled("Same")}, {"b.vqf", Titled("Same", "2")}},
                                 "%{title}",
                                 {"a.vqf", "b.vqf"},
                                 "renamed a.vqf -> Same.vqf\n",
                                 "belvane-cli: b.vqf: A file of the new name exists\n",
                                 {"Same.vqf", "b.vqf", "sub"}},
                      // The first file lets go of a name the second then takes.
                      RenameCase{"ANameLetGoOf",
                                 {{"a.vqf", Titled("b")}, {"b.vqf", Titled("c")}},
                                 "%{title}",
                                 {"b.vqf", "a.vqf"},
                                 "renamed b.vqf -> c.vqf\nrenamed a.vqf -> b.vqf\n",
                                 "",
                                 {"b.vqf", "c.vqf", "sub"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A plain TEST may share this suite name, because the parameterized tests are registered under
// Cases/RenameTest.
TEST(RenameTest, AFileThatCannotBeReadKeepsItsName) {
  TempDir dir;
  // The first 30 bytes end long before the 500 bytes of stream, so the read runs past the end of
  // the file.
  dir.Write("cut.vqf", Titled("Song").substr(0, 30));
  // Two files that fail in different ways, to show that the first failure does not keep the second
  // from being reported.
  const ProcessResult result = Cli(dir, {"rename", "--to=%{title}", "cut.vqf", "missing.vqf"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "belvane-cli: cut.vqf: Read beyond end of file\nbelvane-cli: missing.vqf: File not found\n");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"cut.vqf"});
}

}  // namespace
}  // namespace belvane::testing
