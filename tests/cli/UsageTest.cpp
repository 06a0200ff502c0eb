// The companion's command line: each fault is said once, in the form every message takes,
// naming the argument as the user wrote it, never in the parser's words; nothing is written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

// Runs the companion as a process of its own on command lines it must turn down, and compares all
// that comes back: the exit code, both streams and the folder. The rows of one table share a
// single test body, which builds a new folder for each, so no row depends on another or on their
// order. A plain test at the end takes the other side, options given more than once that are
// accepted, and reads the result back through the companion's own show --json. Messages are
// compared whole, so a change of wording in the program needs the same change in the rows here.
struct UsageCase {
  const char* name;
  // What follows the program's path, subcommand first. File names are relative to the test's
  // folder, where only a.vqf and b.json exist; names such as c.json and nosuch.vqf are missing
  // there.
  std::vector<std::string> args;
  // The whole of standard error but for its last newline, which the test adds. A character that
  // the code page lacks is expected as itself with its code point: the bytes E6 97 A5 give 6, 17
  // and 25 in hex once their marker bits are gone, and 0x6000 + 0x5C0 + 0x25 is U+65E5. The é
  // before it in that row fits Windows-1252 and so is not named. A byte that is not UTF-8 is
  // expected spelled out, as \xFF.
  std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const UsageCase& usageCase, std::ostream* out) { *out << usageCase.name; }

// Holds no state and only ties the row type to the suite. The rows run under the name
// Cases/UsageTest, apart from the plain UsageTest further down, so a filter of UsageTest.* selects
// the plain test alone and *UsageTest.* selects both.
class UsageTest : public ::testing::TestWithParam<UsageCase> {};

// The checks are EXPECTs, so one run of a bad row reports the exit code, the streams and the
// folder together.
TEST_P(UsageTest, SaysWhatIsWrongAndWritesNothing) {
  TempDir dir;
  // A song that exists under the name most rows give, so that the fault in the arguments is what
  // stops the run and not a missing file.
  dir.Write("a.vqf", FileWith({}));
  // For the rows of apply. It asks for a real change to a.vqf, so an apply that went ahead in
  // spite of the fault would show in the file's bytes.
  dir.Write("b.json", R"([{"file": "a.vqf", "title": "New"}])");
  ProcessOptions options;
  // Lets the rows use bare names, and keeps the folder's changing path out of the messages, which
  // could not be written down as fixed text otherwise.
  options.cwd = dir.Path();

  const ProcessResult result = RunProcess(BELVANE_CLI_PATH, GetParam().args, options);

  // 2 stands for a fault in the command line; the tests of waiting and of the folder's turn expect
  // 1 when the work on a file fails. The missing file of --tags-from counts as the former.
  EXPECT_EQ(result.exitCode, 2);
  // Holds for the show rows too: no CSV header or opening JSON bracket may come out before the
  // fault is found.
  EXPECT_EQ(result.out, "");
  // Equality rather than a search, so a second message or a usage text after the first fails the
  // row.
  EXPECT_EQ(result.err, GetParam().err + "\n");
  // The expected bytes are built afresh, which relies on FileWith giving the same bytes for the
  // same tags.
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith({}));
  // Catches what the bytes of a.vqf cannot: a temporary file left behind, or a file made under a
  // new name by a rename row.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.json"}));
}

// The name of each row becomes part of its test's name, so it must be unique and made of letters,
// digits or underscores. Five rows spell out lists of keys, and these differ: --from-name lists
// the tags it can set, --tags-from adds header_ptr, --if and --keys of show list all that can be
// read, such as duration and error, and an expanded --title adds n to that. A new tag key
// therefore has to be put into each of the five, at its place in the order.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(
        UsageCase{
            "FileNamedLikeAnOption",
            {"write", "--title=d", "-dash.vqf"},
            "belvane-cli: -dash.vqf: not an option of write (a file whose name begins with - goes after "
            "--, or as ./-dash.vqf)"},
        UsageCase{"UnknownOption",
                  {"write", "--rating=5", "a.vqf"},
                  "belvane-cli: --rating: not an option of write; belvane-cli help write lists its options"},
        UsageCase{"OptionOfAnotherSubcommand",
                  {"apply", "--title=x", "b.json"},
                  "belvane-cli: --title: not an option of apply; belvane-cli help apply lists its options"},
        UsageCase{"OptionWithoutItsValue",
                  {"write", "a.vqf", "--title"},
                  "belvane-cli: --title: needs a value (--title=VALUE)"},
        UsageCase{"FlagGivenAValue",
                  {"write", "--dry-run=yes", "--title=x", "a.vqf"},
                  "belvane-cli: --dry-run=yes: --dry-run takes no value"},
        UsageCase{"NullWithoutAList",
                  {"write", "-0", "--title=x", "a.vqf"},
                  "belvane-cli: -0: is for use with --files-from"},
        UsageCase{"ArgumentTooMany",
                  {"apply", "b.json", "c.json"},
                  "belvane-cli: c.json: one argument more than apply takes; belvane-cli help apply lists its "
                  "options"},
        UsageCase{"NothingToWrite",
                  {"write", "--dry-run", "a.vqf"},
                  "belvane-cli: write: nothing to write; give a tag as --KEY=TEXT, --drop=KEY, --header-ptr, "
                  "--from-name "
                  "or --tags-from (belvane-cli help write lists them)"},
        UsageCase{"NoFile", {"write", "--title=x"}, "belvane-cli: write: no FILE given, nor --files-from"},
        UsageCase{"CharacterOutsideTheCodePage",
                  {"write", "--title=caf\xc3\xa9 \xe6\x97\xa5", "a.vqf"},
                  "belvane-cli: --title: the text has a character that Windows-1252 cannot hold: "
                  "\"\xe6\x97\xa5\" (U+65E5)"},
        UsageCase{"CharacterBeyondTheFirstPlane",
                  {"write", "--comment=ok\xf0\x9f\x8e\xb5", "a.vqf"},
                  "belvane-cli: --comment: the text has a character that Windows-1252 cannot hold: "
                  "\"\xf0\x9f\x8e\xb5\" (U+1F3B5)"},
        UsageCase{"TextNotUtf8",
                  {"write", "--filename=a\xff", "a.vqf"},
                  "belvane-cli: --filename: the text is not valid UTF-8 at its byte \\xFF"},
        UsageCase{
            "HeaderPointerNoChoice",
            {"write", "--header-ptr=FILE", "a.vqf"},
            "belvane-cli: --header-ptr: \"FILE\" is not one of default, COMM, NAME, AUTH, (c), COMT, DATA"},
        UsageCase{"RemoveAndWriteOneTag",
                  {"write", "--drop=album", "--album=Live", "a.vqf"},
                  "belvane-cli: --drop=album: cannot remove the tag --album writes"},
        UsageCase{"WaitNotSeconds",
                  {"write", "--wait=soon", "--title=x", "a.vqf"},
                  "belvane-cli: --wait: \"soon\" is not a number of seconds"},
        UsageCase{"WaitBelowZero",
                  {"apply", "--wait=-1", "b.json"},
                  "belvane-cli: --wait: \"-1\" is not a number of seconds"},
        UsageCase{"PlaceholdersSideBySide",
                  {"write", "--from-name=%{track}%{title}", "a.vqf"},
                  "belvane-cli: --from-name: %{title} follows another placeholder with nothing between them"},
        UsageCase{
            "PlaceholderOfNoTag",
            {"write", "--from-name=%{track} - %{titel}", "a.vqf"},
            "belvane-cli: --from-name: %{titel} names no key; the keys are title, author, copyright, "
            "comment, "
            "filename, album, track, genre, arranger, band, conductor, publisher, composer, note, producer, "
            "personnel, remixer, singer, words"},
        UsageCase{"PlaceholderNotClosed",
                  {"write", "--from-name=%{title", "a.vqf"},
                  "belvane-cli: --from-name: a %{ is not closed with }"},
        UsageCase{"PatternWithoutPlaceholders",
                  {"write", "--from-name=title", "a.vqf"},
                  "belvane-cli: --from-name: the pattern has no %{key}"},
        UsageCase{"NameAndOptionSetOneTag",
                  {"write", "--from-name=%{title}", "--title=x", "a.vqf"},
                  "belvane-cli: --from-name: %{title} sets the tag --title sets too"},
        UsageCase{"ConditionWithoutATest",
                  {"show", "--if=album", "a.vqf"},
                  "belvane-cli: --if=album: is no condition; give KEY=TEXT, KEY!=TEXT or KEY~GLOB"},
        UsageCase{
            "ConditionOfNoKey",
            {"write", "--if=albun=x", "--title=x", "a.vqf"},
            "belvane-cli: --if=albun=x: albun names no key; the keys are file, file_base64, title, author, "
            "copyright, comment, filename, has_file_chunk, album, track, genre, arranger, band, conductor, "
            "publisher, composer, note, producer, personnel, remixer, singer, words, header_ptr, version, "
            "channels, bitrate_kbps, kbps_per_channel, sample_rate, duration, chunks, chunks_cut, error"},
        UsageCase{"ConditionWithoutAKey",
                  {"rename", "--if=~x", "--to=%{title}", "a.vqf"},
                  "belvane-cli: --if=~x: is no condition; give KEY=TEXT, KEY!=TEXT or KEY~GLOB"},
        UsageCase{"ConditionOfApply",
                  {"apply", "--if=album!x", "b.json"},
                  "belvane-cli: --if=album!x: is no condition; give KEY=TEXT, KEY!=TEXT or KEY~GLOB"},
        UsageCase{"KeysWithoutColumns",
                  {"show", "--keys=title", "a.vqf"},
                  "belvane-cli: --keys: is for use with --csv or --table"},
        UsageCase{"KeysOfJson",
                  {"show", "--json", "--keys=title", "a.vqf"},
                  "belvane-cli: --keys: is for use with --csv or --table"},
        UsageCase{
            "ColumnOfNoKey",
            {"show", "--csv", "--keys=title,titel", "a.vqf"},
            "belvane-cli: --keys: titel names no key; the keys are file, file_base64, title, author, "
            "copyright, comment, filename, has_file_chunk, album, track, genre, arranger, band, conductor, "
            "publisher, composer, note, producer, personnel, remixer, singer, words, header_ptr, version, "
            "channels, bitrate_kbps, kbps_per_channel, sample_rate, duration, chunks, chunks_cut, error"},
        UsageCase{"TableAndCsv",
                  {"show", "--table", "--csv", "a.vqf"},
                  "belvane-cli: --table: cannot be given with --csv"},
        UsageCase{"NoSuchModifier",
                  {"show", "--format=%{title:caps}", "a.vqf"},
                  "belvane-cli: --format: %{title:caps}: :caps is no modifier; a placeholder takes :0N (zero "
                  "padding to N digits), :upper, :lower, :title, |FALLBACK and /FROM/TO"},
        UsageCase{"ReplacementWithoutTo",
                  {"rename", "--to=%{title/a}", "a.vqf"},
                  "belvane-cli: --to: %{title/a}: /FROM needs a / and TO after it"},
        UsageCase{"ReadingThatFormats",
                  {"write", "--from-name=%{track:02} - %{title}", "a.vqf"},
                  "belvane-cli: --from-name: %{track:02}: a pattern that reads names takes no modifiers"},
        UsageCase{
            "ExpansionOfNoKey",
            {"write", "--expand", "--title=%{titel}", "a.vqf"},
            "belvane-cli: --title: %{titel} names no key; the keys are file, file_base64, title, author, "
            "copyright, comment, filename, has_file_chunk, album, track, genre, arranger, band, conductor, "
            "publisher, composer, note, producer, personnel, remixer, singer, words, header_ptr, version, "
            "channels, bitrate_kbps, kbps_per_channel, sample_rate, duration, chunks, chunks_cut, error, n"},
        UsageCase{"TagsFromNoFile",
                  {"write", "--tags-from=nosuch.vqf", "a.vqf"},
                  "belvane-cli: nosuch.vqf: File not found"},
        UsageCase{
            "TagsFromAKeyNotCopied",
            {"write", "--tags-from=a.vqf", "--keys=bitrate_kbps", "a.vqf"},
            "belvane-cli: --keys: \"bitrate_kbps\" is not a key --tags-from copies; the keys are title, "
            "author, copyright, comment, filename, album, track, genre, arranger, band, conductor, "
            "publisher, composer, note, producer, personnel, remixer, singer, words, header_ptr"},
        UsageCase{"KeysWithoutTagsFrom",
                  {"write", "--keys=title", "--title=x", "a.vqf"},
                  "belvane-cli: --keys: is for use with --tags-from"},
        UsageCase{"RenameWithoutPattern",
                  {"rename", "a.vqf"},
                  "belvane-cli: rename: needs --to=PATTERN, such as '%{title}'"},
        UsageCase{"RenameIntoAnotherFolder",
                  {"rename", "--to=%{album}/%{title}", "a.vqf"},
                  "belvane-cli: --to: a file's folder stays as it is, so the pattern may not hold a /"},
        UsageCase{"RenameWithAKeyTwice",
                  {"rename", "--to=%{title} (%{title})", "a.vqf"},
                  "belvane-cli: --to: %{title} is given twice"},
        UsageCase{
            "HelpOnNoSubcommand",
            {"help", "frobnicate"},
            "belvane-cli: frobnicate: no such subcommand; the subcommands are show, write, apply, rename, "
            "help"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Options a person repeats, as an alias's options followed by their own: the last text of a
// tag stands, and every --drop counts.
TEST(UsageTest, TheLastTextStandsAndEveryDropCounts) {
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  ProcessOptions options;
  // Both runs below share these options, so show reads the very file that write changed.
  options.cwd = dir.Path();

  const ProcessResult result = RunProcess(
      BELVANE_CLI_PATH,
      {"write", "--title=First", "--drop=filename", "--title=Last", "--drop", "copyright", "a.vqf"}, options);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The title that gives way is not worth a message: First is replaced by Last in silence.
  EXPECT_EQ(result.err, "");
  // Output that is not JSON, an empty one included, makes parse throw, which fails the test here.
  const auto shown =
      nlohmann::json::parse(RunProcess(BELVANE_CLI_PATH, {"show", "--json", "a.vqf"}, options).out);
  // show --json gives an array even for a single file, hence the index.
  EXPECT_EQ(shown[0]["title"], "Last");
  std::vector<std::string> ids;
  for (const auto& chunk : shown[0]["chunks"]) ids.push_back(chunk["id"]);
  // The exact list, in the order show gives it: a drop that was ignored would leave one id too
  // many, and one that took too much would leave one too few.
  EXPECT_EQ(ids, (std::vector<std::string>{"COMM", "NAME", "AUTH", "COMT", "DATA"}));
}

}  // namespace
}  // namespace belvane::testing
