// `belvane-cli apply` end to end: JSON in, real files in a temporary folder, the bytes, inodes
// and modification times they hold afterwards, what was printed and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FileVersion.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

using Json = nlohmann::ordered_json;

// The path comes from the macro BELVANE_CLI_PATH, which the build has to define. The jq test also
// takes the folder of this path as its PATH entry and calls the program as belvane-cli, so the
// binary must carry that file name.
constexpr const char* kCli = BELVANE_CLI_PATH;

// Runs the program with the test's folder as its working folder, so the tests pass bare names and
// expect the same bare names back in the messages. The input is whatever `input` holds, empty by
// default. apply reads it both when it is given "-" and when it is given no operand, and the tests
// use both forms.
ProcessResult Cli(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = {}) {
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = input;
  return RunProcess(kCli, args, options);
}

// Gives the array that show prints, one object a file in the order of `files`, so a test edits its
// second file through json[1]. The exit status and error output of show are dropped here. A test
// that depends on them, such as the one for backups, calls Cli itself.
Json ShowJson(const TempDir& dir, const std::vector<std::string>& files) {
  std::vector<std::string> args{"show", "--json"};
  args.insert(args.end(), files.begin(), files.end());
  // The parse throws when the output is not one JSON value, which fails the test at this point.
  // Json is the ordered kind, so a later dump() keeps the keys in the order show printed them.
  return Json::parse(Cli(dir, args).out);
}

// googletest builds a new fixture for each TEST_F, so no test sees the files of another and the
// names a.vqf, b.vqf and so on can be used again.
class ApplyTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Feeds apply exactly what show printed for files that are hard to print faithfully. Comparing
// contents alone would miss a rewrite with equal bytes, so the versions taken beforehand are
// compared as well.
TEST_F(ApplyTest, AnUneditedRoundTripWritesNothing) {
  // Kinds of header show prints in ways that are easy to get wrong: a bare LF comment, the
  // "(c) " pointer, no FILE chunk, a header size designating no chunk, a damaged file.
  WriteAged(dir, "plain.vqf", FileWith({}));
  WriteAged(dir, "lf.vqf", FileWith(With([](Tags& tags) { tags.comment = "one\ntwo\rthree"; })));
  WriteAged(dir, "copyright.vqf", FileWith(With([](Tags& tags) { tags.pointsAt = 3, tags.file.reset(); })));
  // The length 4 is needed because the text holds a zero byte: without it the string would end
  // after "a". The value also ends in a space, so trimming it or cutting it at the zero would show
  // up as a difference.
  WriteAged(dir, "nowhere.vqf",
            VqfBuilder().Add("NAME", std::string("a\0b ", 4)).Data("xy", 2).HeaderSize(3).Build());
  // A file cut to 40 bytes still gets an object from show, and apply accepts that object as
  // unchanged. Damage is no reason to refuse a file as long as its object asks for no change.
  WriteAged(dir, "cut.vqf", FileWith({}).substr(0, 40));
  const std::vector<std::string> files{"plain.vqf", "lf.vqf", "copyright.vqf", "nowhere.vqf", "cut.vqf"};
  std::vector<FileVersion> before;
  // The versions are taken before show runs, so the comparison at the end covers both commands,
  // not apply alone.
  for (const auto& file : files) before.push_back(FileVersionOf(dir.File(file)));

  const ProcessResult result = Cli(dir, {"apply", "-"}, ShowJson(dir, files).dump());

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "unchanged plain.vqf\nunchanged lf.vqf\nunchanged copyright.vqf\nunchanged nowhere.vqf\n"
            "unchanged cut.vqf\n");
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(FileVersionOf(dir.File(files[i])), before[i]) << files[i];
  // A count larger than the number of files would mean that something was left behind in the
  // folder, such as a file used for writing.
  EXPECT_EQ(Names(dir.Path()).size(), files.size());
}

TEST_F(ApplyTest, OneEditedKeyChangesOnlyThatTagInThatFile) {
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) WriteAged(dir, name, FileWith({}));
  const FileVersion a = FileVersionOf(dir.File("a.vqf"));
  const FileVersion c = FileVersionOf(dir.File("c.vqf"));
  Json json = ShowJson(dir, {"a.vqf", "b.vqf", "c.vqf"});
  // Index 1 is b.vqf, as ShowJson was given the names in that order. The files on both sides of it
  // keep all their keys as shown and must come out untouched.
  json[1]["author"] = "Someone Else";
  dir.Write("edited.json", json.dump(2));

  // Read from a named file this time, not standard input.
  const ProcessResult result = Cli(dir, {"apply", "edited.json"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "unchanged a.vqf\nwritten b.vqf\nunchanged c.vqf\n");
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")),
            FileWith(With([](Tags& tags) { tags.author = "Someone Else"; })));
  EXPECT_EQ(FileVersionOf(dir.File("a.vqf")), a);
  EXPECT_EQ(FileVersionOf(dir.File("c.vqf")), c);
  // edited.json is listed because the test wrote it into the same folder. The expected names are
  // in alphabetical order, which the comparison depends on.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf", "c.vqf", "edited.json"}));
}

// One file, one object: what the object says, and the bytes the rewrite's rules give.
struct MappingCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must differ from the other names in the list.
  const char* name;
  // The tags the file is built with before show reads it. An empty pair of braces in a case means
  // the default tags, with the title "Title", a two-line comment and the stored name song.vqf.
  Tags before;
  // The object show printed, then edited.
  std::function<void(Json&)> edit;
  // An unset value and Tags{} are different claims. Unset demands the same file version as before,
  // while Tags{} demands that the file was written and now holds the default tags, as in
  // HeaderPointerBackToData.
  std::optional<Tags> after;  // nothing: unchanged
};

// googletest finds this function by the type of its argument, so it has to stay in the namespace
// of MappingCase. It makes a failure show the case's name, where googletest would otherwise print
// the raw bytes of the struct.
void PrintTo(const MappingCase& mappingCase, std::ostream* out) { *out << mappingCase.name; }

class ApplyMappingTest : public ::testing::TestWithParam<MappingCase> {};

// Builds a file from `before`, lets `edit` change the object show printed for it, and applies the
// result. The expected bytes come from FileWith over the whole of `after`, so a tag that changes
// by accident fails the case just as a missing edit does.
TEST_P(ApplyMappingTest, WritesWhatDiffersAsTheWriteOptionsDo) {
  TempDir dir;
  WriteAged(dir, "a.vqf", FileWith(GetParam().before));
  const FileVersion before = FileVersionOf(dir.File("a.vqf"));
  Json json = ShowJson(dir, {"a.vqf"});
  // The edit gets the only object by reference and may change single keys, erase some or put a
  // whole new object in its place.
  GetParam().edit(json[0]);

  const ProcessResult result = Cli(dir, {"apply"}, json.dump());

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  if (GetParam().after) {
    EXPECT_EQ(result.out, "written a.vqf\n");
    EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith(*GetParam().after));
  } else {
    EXPECT_EQ(result.out, "unchanged a.vqf\n");
    EXPECT_EQ(FileVersionOf(dir.File("a.vqf")), before);
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyMappingTest,
    ::testing::
        Values(
            MappingCase{"OnlyFileAndTitle",
                        {},
                        [](Json& o) {
                          // Replaces the object with one of two keys. The tags whose keys are
                          // absent keep their stored values, so an object need not repeat what
                          // show printed.
                          o = Json{{"file", "a.vqf"}, {"title", "New"}};
                        },
                        With([](Tags& tags) { tags.title = "New"; })},
            MappingCase{
                "EmptyTexts", {}, [](Json& o) { o["title"] = "", o["copyright"] = ""; }, With([](Tags& tags) {
                  // An empty text is a value to be set, not a request to leave the tag alone.
                  tags.title = "", tags.copyright = "";
                })},
            MappingCase{"CodePageCharacters",
                        {},
                        [](Json& o) { o["title"] = "\u00e9t\u00e9 \u20ac"; },
                        With([](Tags& tags) { tags.title = "\xe9t\xe9 \x80"; })},
            MappingCase{"ZeroByteInATag",
                        {},
                        [](Json& o) { o["author"] = std::string("a\0b", 3); },
                        With([](Tags& tags) { tags.author = std::string("a\0b", 3); })},
            MappingCase{"DifferingCommentGetsCrLf",
                        {},
                        [](Json& o) { o["comment"] = "a\nb\rc"; },
                        With([](Tags& tags) { tags.comment = "a\r\nb\r\nc"; })},
            MappingCase{"BareLfCommentEqualInBytes", With([](Tags& tags) { tags.comment = "a\nb"; }),
                        [](Json& o) { o["comment"] = "a\nb"; }, std::nullopt},
            MappingCase{"CommentDifferingOnlyInLineBreaks",
                        {},
                        [](Json& o) { o["comment"] = "Line one\nLine two"; },
                        std::nullopt},
            MappingCase{
                "HeaderPointerAtComment", {}, [](Json& o) { o["header_ptr"] = "COMT"; }, With([](Tags& tags) {
                  // pointsAt is the place of the chosen name, counted from 0, in the list COMM,
                  // NAME, AUTH, (c), COMT, DATA. COMT is therefore 4, "(c)" is 3 and NAME, used by
                  // the last case, is 1.
                  tags.pointsAt = 4;
                })},
            MappingCase{"HeaderPointerAtCopyright",
                        {},
                        [](Json& o) { o["header_ptr"] = "(c)"; },
                        With([](Tags& tags) { tags.pointsAt = 3; })},
            MappingCase{"HeaderPointerAsShowPrintsIt",
                        {},
                        [](Json& o) { o["header_ptr"] = "(c) "; },
                        With([](Tags& tags) { tags.pointsAt = 3; })},
            MappingCase{"HeaderPointerAlreadyThere", With([](Tags& tags) { tags.pointsAt = 3; }),
                        [](Json& o) { o["header_ptr"] = "(c)"; }, std::nullopt},
            MappingCase{"HeaderPointerBackToData", With([](Tags& tags) { tags.pointsAt = 0; }),
                        [](Json& o) { o["header_ptr"] = "DATA"; }, Tags{}},
            MappingCase{"DropTheStoredName",
                        {},
                        [](Json& o) { o["has_file_chunk"] = false; },
                        With([](Tags& tags) { tags.file.reset(); })},
            MappingCase{"DropTheStoredNameWhenThereIsNone", With([](Tags& tags) { tags.file.reset(); }),
                        [](Json& o) { o["has_file_chunk"] = false, o["filename"] = ""; }, std::nullopt},
            MappingCase{"RenameAndKeep",
                        {},
                        [](Json& o) { o["filename"] = "other.vqf"; },
                        With([](Tags& tags) { tags.file = "other.vqf"; })},
            MappingCase{"RenameWithKeepSaidAgain",
                        {},
                        [](Json& o) { o["filename"] = "x", o["has_file_chunk"] = true; },
                        With([](Tags& tags) { tags.file = "x"; })},
            MappingCase{"NameIntoAFileWithout", With([](Tags& tags) { tags.file.reset(); }),
                        [](Json& o) { o["filename"] = "new.vqf", o["has_file_chunk"] = true; },
                        With([](Tags& tags) { tags.file = "new.vqf"; })},
            // has_file_chunk counts only where it differs from the file's: as show printed it,
            // a new name adds the chunk, and a null name still removes it.
            MappingCase{"NameWithTheFlagAsShownAddsTheChunk", With([](Tags& tags) { tags.file.reset(); }),
                        [](Json& o) { o["filename"] = "new.vqf"; },
                        With([](Tags& tags) { tags.file = "new.vqf"; })},
            MappingCase{"NullNameWithTheFlagAsShownRemovesTheChunk",
                        {},
                        [](Json& o) { o["filename"] = nullptr; },
                        With([](Tags& tags) { tags.file.reset(); })},
            MappingCase{"KeepWithoutANameAddsAnEmptyOne", With([](Tags& tags) { tags.file.reset(); }),
                        [](Json& o) { o.erase("filename"), o["has_file_chunk"] = true; },
                        With([](Tags& tags) { tags.file = ""; })},
            MappingCase{
                "EveryKeyAtOnce",
                {},
                [](Json& o) {
                  o["title"] = "T", o["author"] = "A", o["copyright"] = "C", o["comment"] = "M";
                  o["filename"] = "F", o["header_ptr"] = "NAME";
                },
                Tags{"T", "A", "C", "M", "F", 1}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Inputs refused as a whole: exit 2, a message naming what is wrong, nothing written even
// in the file whose object is fine.
struct RefusalCase {
  // Forms part of the test's name under the same limits as in MappingCase.
  const char* name;
  // The input is kept as plain text and not built with Json, because several cases hold what a
  // Json value cannot: broken syntax, a byte that is not UTF-8 or the same key twice.
  std::string json;
  // Only the part that differs between cases. The test puts the program's name and "standard
  // input" in front of it and the closing line about the refusal behind it, so a case stands for
  // exactly one reported fault.
  std::string message;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

class ApplyRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// b.vqf has a valid edit in object 0 and the fault follows it. A program that wrote each file as
// soon as its object had been read would change b.vqf before it met the fault, and this test would
// catch it.
TEST_P(ApplyRefusalTest, WritesNothingAndExitsWithTwo) {
  TempDir dir;
  WriteAged(dir, "a.vqf", FileWith({}));
  WriteAged(dir, "b.vqf", FileWith({}));
  const FileVersion a = FileVersionOf(dir.File("a.vqf"));
  const FileVersion b = FileVersionOf(dir.File("b.vqf"));

  const ProcessResult result = Cli(dir, {"apply", "-"}, GetParam().json);

  EXPECT_EQ(result.exitCode, 2);
  // Not even a line for b.vqf is printed: a refused input gives no result for single files.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "belvane-cli: standard input: " + GetParam().message +
                            "\nbelvane-cli: standard input: refused; nothing was written\n");
  EXPECT_EQ(FileVersionOf(dir.File("a.vqf")), a);
  EXPECT_EQ(FileVersionOf(dir.File("b.vqf")), b);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf"}));
}

// Each input edits b.vqf's title, which must not be written either.
#define GOOD R"({"file": "b.vqf", "title": "New"})"

// Lines and columns count from 1, objects from 0. GOOD is 33 characters long, so in MalformedJson
// it fills columns 2 to 34, the second object starts at column 37 and its stray brace stands at
// column 54. Changing GOOD shifts the columns of the first two cases. Where an object has both
// file and file_base64, the message names it by the latter, as TwoNamesOfTwoFiles shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRefusalTest,
    ::testing::Values(
        RefusalCase{"MalformedJson", "[" GOOD ", {\"file\": \"a.vqf\",}]",
                    "line 1, column 54: not valid JSON: unexpected '}'"},
        RefusalCase{"NotUtf8", "[" GOOD ", {\"file\": \"a.vqf\", \"title\": \"\xff\"}]",
                    "line 1, column 65: not valid JSON: ill-formed UTF-8 byte 0xFF"},
        RefusalCase{"MalformedSecondArray", "[" GOOD "]\n[{\"file\": \"a.vqf\",}]",
                    "line 2, column 19: not valid JSON: unexpected '}'"},
        RefusalCase{"NeitherAnArrayNorAnObject", GOOD "\n 7",
                    "line 2, column 2: the input must be arrays of objects, or objects, as show --json and "
                    "--jsonl print them"},
        RefusalCase{"NotAnObject", "[" GOOD ", \"a.vqf\"]", "object 1: not a JSON object"},
        RefusalCase{"NoFile", "[" GOOD ", {\"title\": \"x\"}]", "object 1: file: missing"},
        RefusalCase{"FileNotAString", "[" GOOD ", {\"file\": 7}]", "object 1: file: must be a string"},
        RefusalCase{"FileWithAZeroByte", "[" GOOD ", {\"file\": \"a.vqf\\u0000x\"}]",
                    "object 1: file: holds a zero byte"},
        RefusalCase{"TitleNotAString", "[" GOOD ", {\"file\": \"a.vqf\", \"title\": 7}]",
                    "object 1 (\"a.vqf\"): title: must be a string or null"},
        RefusalCase{"AlbumNotAString", "[" GOOD ", {\"file\": \"a.vqf\", \"album\": [\"x\"]}]",
                    "object 1 (\"a.vqf\"): album: must be a string or null"},
        RefusalCase{"FlagNotABoolean", "[" GOOD ", {\"file\": \"a.vqf\", \"has_file_chunk\": \"yes\"}]",
                    "object 1 (\"a.vqf\"): has_file_chunk: must be true or false"},
        RefusalCase{"ErrorNotAText", "[" GOOD ", {\"file\": \"a.vqf\", \"error\": false}]",
                    "object 1 (\"a.vqf\"): error: must be a string or null"},
        RefusalCase{"ChannelsNotANumber", "[" GOOD ", {\"file\": \"a.vqf\", \"channels\": \"2\"}]",
                    "object 1 (\"a.vqf\"): channels: must be a whole number or null"},
        RefusalCase{"DurationNotANumber", "[" GOOD ", {\"file\": \"a.vqf\", \"duration\": true}]",
                    "object 1 (\"a.vqf\"): duration: must be a number or null"},
        RefusalCase{"FileInBase64NotBase64", "[" GOOD ", {\"file\": \"a.vqf\", \"file_base64\": \"YS52cW\"}]",
                    "object 1 (\"a.vqf\"): file_base64: must be Base64 (RFC 4648, with = padding)"},
        // "YS52cWY=" is "a.vqf": the object names two files.
        RefusalCase{"TwoNamesOfTwoFiles", "[" GOOD ", {\"file\": \"b.vqf\", \"file_base64\": \"YS52cWY=\"}]",
                    "object 1 (\"a.vqf\"): file: names another file than file_base64"},
        RefusalCase{"UnknownKey", "[" GOOD ", {\"file\": \"a.vqf\", \"rating\": \"x\"}]",
                    "object 1 (\"a.vqf\"): rating: unknown key"},
        RefusalCase{"KeyGivenTwice", "[" GOOD ", {\"file\": \"a.vqf\", \"title\": \"x\", \"title\": \"y\"}]",
                    "object 1 (\"a.vqf\"): title: given twice"},
        RefusalCase{"FileGivenTwice", "[" GOOD ", {\"file\": \"a.vqf\", \"file\": \"b.vqf\"}]",
                    "object 1 (\"a.vqf\"): file: given twice"},
        RefusalCase{"SameFileTwice", "[" GOOD ", " GOOD "]",
                    "object 1 (\"b.vqf\"): file: the same file as object 0 (\"b.vqf\")"},
        RefusalCase{"SameFileSpelledOtherwise", "[" GOOD ", {\"file\": \"./b.vqf\"}]",
                    "object 1 (\"./b.vqf\"): file: the same file as object 0 (\"b.vqf\")"},
        RefusalCase{"OutsideTheCodePage", "[" GOOD ", {\"file\": \"a.vqf\", \"comment\": \"\u65e5\"}]",
                    "object 1 (\"a.vqf\"): comment: the text has a character that Windows-1252 cannot hold: "
                    "\"\u65e5\" (U+65E5)"},
        RefusalCase{"StoredNameBothChangedAndDropped",
                    "[" GOOD ", {\"file\": \"a.vqf\", \"filename\": \"x\", \"has_file_chunk\": false}]",
                    "object 1 (\"a.vqf\"): filename: differs from the stored name, but has_file_chunk false "
                    "drops it"},
        RefusalCase{
            "HeaderPointerNoChoice", "[" GOOD ", {\"file\": \"a.vqf\", \"header_ptr\": \"FILE\"}]",
            "object 1 (\"a.vqf\"): header_ptr: \"FILE\" is not one of COMM, NAME, AUTH, (c), COMT, DATA"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

#undef GOOD

TEST_F(ApplyTest, ASymbolicLinkToAFileNamedAgainIsTheSameFile) {
  dir.Write("a.vqf", FileWith({}));
  // The link's target is a relative name, which is resolved from the folder the link lies in. The
  // two names share no spelling, so the repeat can be found only by following the link.
  ASSERT_EQ(::symlink("a.vqf", dir.File("link.vqf").c_str()), 0);
  const ProcessResult result =
      Cli(dir, {"apply"}, R"([{"file": "a.vqf", "title": "x"}, {"file": "link.vqf", "title": "y"}])");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "belvane-cli: standard input: object 1 (\"link.vqf\"): file: the same file as object 0 "
            "(\"a.vqf\")\nbelvane-cli: standard input: refused; nothing was written\n");
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith({}));
}

// Hundreds of objects, so the input is read well ahead of the files looked at: the faults
// the files reveal and those of the input itself are still told in the input's order.
TEST_F(ApplyTest, TellsFaultsInTheInputsOrderOverManyObjects) {
  Json input = Json::array();
  // 700 objects fill more than two of the batches of 256 that ApplyRepeatsTest counts on. Object 0
  // is then in the first batch, object 300 in the second and object 650 in the third.
  for (int i = 0; i < 700; ++i) {
    char name[16];
    // Three digits keep the names equally long. Each takes 8 characters and the closing zero,
    // which fits the 16 bytes for these numbers.
    std::snprintf(name, sizeof name, "f%03d.vqf", i);
    dir.Write(name, FileWith({}));
    input.push_back({{"file", name}, {"title", "New"}});
  }
  // Repeats the name of object 0, far enough away that the two are not in one batch. f300.vqf
  // stays in the folder with no object naming it.
  input[300]["file"] = "f000.vqf";
  // An unknown key can be told from the input alone, without a look at any file. It must still be
  // reported after the repeat at object 300 and not ahead of it.
  input[650]["bogus"] = 1;

  const ProcessResult result = Cli(dir, {"apply"}, input.dump());

  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "belvane-cli: standard input: object 300 (\"f000.vqf\"): file: the same file as object 0 "
            "(\"f000.vqf\")\n"
            "belvane-cli: standard input: object 650 (\"f650.vqf\"): bogus: unknown key\n"
            "belvane-cli: standard input: refused; nothing was written\n");
  // The first and the last file stand for the rest. f000.vqf was named by a valid object long
  // before the first fault was reached, so it would be the first to suffer from writing too early.
  EXPECT_EQ(ReadWholeFile(dir.File("f000.vqf")), FileWith({}));
  EXPECT_EQ(ReadWholeFile(dir.File("f699.vqf")), FileWith({}));
}

// A key Belvane cannot change refuses that file alone: its author expected a change that
// would not be made. The other files are still written.
TEST_F(ApplyTest, ADifferingReadOnlyKeyRefusesThatFile) {
  // Each value has a type its key allows, so it passes the checks on the input and is refused only
  // when compared with the file. The string "2" for channels would instead refuse the whole input
  // with exit 2. The null values show that null, too, counts as differing where the file has a
  // value.
  const std::pair<const char*, Json> cases[] = {
      {"version", "97012001"},       {"channels", 1},        {"bitrate_kbps", 95}, {"kbps_per_channel", 47},
      {"kbps_per_channel", nullptr}, {"sample_rate", 44000}, {"duration", 0.0834}, {"duration", nullptr},
      {"error", "Division by zero"}};
  for (const auto& [key, value] : cases) {
    // Each case needs its own folder: b.vqf gets its new title in each of them, so in a shared one
    // it would have to be built again or it would come out as unchanged.
    TempDir caseDir;
    WriteAged(caseDir, "a.vqf", FileWith({}));
    caseDir.Write("b.vqf", FileWith({}));
    const FileVersion a = FileVersionOf(caseDir.File("a.vqf"));
    Json json = ShowJson(caseDir, {"a.vqf", "b.vqf"});
    json[0][key] = value;
    // This edit would be allowed on its own. It shows that a refused file is left alone as a
    // whole, rather than written without the key that cannot be changed.
    json[0]["title"] = "Not written";
    json[1]["title"] = "New";

    const ProcessResult result = Cli(caseDir, {"apply"}, json.dump());

    // Exit 1 means that the input was accepted but some file was not dealt with. Exit 2 is for
    // input refused as a whole.
    EXPECT_EQ(result.exitCode, 1) << key;
    EXPECT_EQ(result.out, "refused a.vqf\nwritten b.vqf\n") << key;
    EXPECT_EQ(result.err,
              "belvane-cli: a.vqf: " + std::string(key) + " differs from the file's and cannot be changed\n");
    EXPECT_EQ(FileVersionOf(caseDir.File("a.vqf")), a) << key;
    EXPECT_EQ(ReadWholeFile(caseDir.File("b.vqf")), FileWith(With([](Tags& tags) { tags.title = "New"; })))
        << key;
  }
}

// A backup made with show --json restores the files after any tag write since. The chunk
// list and whether it was cut change with every tag write, so they cannot tell whether an
// object is a file's: apply passes over them, whatever they hold.
TEST_F(ApplyTest, ABackupOfShowRestoresTheFilesAfterAWrite) {
  WriteAged(dir, "a.vqf", FileWith({}));
  WriteAged(dir, "b.vqf",
            FileWith(With([](Tags& tags) { tags.title = "A much longer title", tags.file.reset(); })));
  WriteAged(dir, "c.vqf", FileWith(With([](Tags& tags) { tags.title = ""; })));
  const std::vector<std::string> files{"a.vqf", "b.vqf", "c.vqf"};
  // Only the bytes are kept, not the file versions, since a restored file has been written twice
  // and need not match in its modification time.
  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(ReadWholeFile(dir.File(file)));
  const ProcessResult backup = Cli(dir, {"show", "--json", "a.vqf", "b.vqf", "c.vqf"});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  dir.Write("backup.json", backup.out);
  // OOPS differs from all three stored titles, including the empty one of c.vqf, so the later
  // apply has something to restore in each file.
  const ProcessResult oops = Cli(dir, {"write", "--title=OOPS", "a.vqf", "b.vqf", "c.vqf"});
  ASSERT_EQ(oops.exitCode, 0) << oops.err;
  // Makes sure that the write really changed a file. Without this the comparison after the restore
  // could pass with nothing restored.
  ASSERT_NE(ReadWholeFile(dir.File("b.vqf")), before[1]);

  const ProcessResult restored = Cli(dir, {"apply", "backup.json"});

  EXPECT_EQ(restored.err, "");
  EXPECT_EQ(restored.exitCode, 0);
  EXPECT_EQ(restored.out, "written a.vqf\nwritten b.vqf\nwritten c.vqf\n");
  // Equal bytes mean more than the title coming back: b.vqf must still have no FILE chunk, and
  // c.vqf must hold its empty title again.
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(ReadWholeFile(dir.File(files[i])), before[i]) << files[i];

  // The files now match the backup, so any line other than "unchanged" could come only from the
  // three odd values set below.
  Json odd = Json::parse(backup.out);
  // A string for a list, a null for a flag and a list with an odd id cover both keys. For other
  // keys a value of the wrong type refuses the input.
  odd[0]["chunks"] = "not a list";
  odd[1]["chunks_cut"] = nullptr;
  odd[2]["chunks"] = Json::parse(R"([{"id": "COMMS"}])");
  const ProcessResult passedOver = Cli(dir, {"apply"}, odd.dump());
  EXPECT_EQ(passedOver.err, "");
  EXPECT_EQ(passedOver.out, "unchanged a.vqf\nunchanged b.vqf\nunchanged c.vqf\n");
}

// A file without a FILE chunk asked for one by has_file_chunk and rid of it by a null name.
TEST_F(ApplyTest, ANullNameWithAChunkAskedForIsRefused) {
  WriteAged(dir, "a.vqf", FileWith(With([](Tags& tags) { tags.file.reset(); })));
  const FileVersion before = FileVersionOf(dir.File("a.vqf"));

  // The flag differs from the file's false, so it counts and contradicts the null. In
  // NullNameWithTheFlagAsShownRemovesTheChunk the same pair of values is accepted, because there
  // the file has a FILE chunk and the flag only repeats that.
  const ProcessResult result =
      Cli(dir, {"apply"}, R"([{"file": "a.vqf", "filename": null, "has_file_chunk": true}])");

  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "belvane-cli: standard input: object 0 (\"a.vqf\"): filename: null removes the stored name, but "
            "has_file_chunk true asks for one\nbelvane-cli: standard input: refused; nothing was written\n");
  EXPECT_EQ(FileVersionOf(dir.File("a.vqf")), before);
}

// What `xargs belvane-cli show --json` prints, several arrays, and what show --jsonl prints,
// one object a line, are read as one list; each object keeps its index across them.
TEST_F(ApplyTest, ReadsSeveralArraysAndJsonLines) {
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) WriteAged(dir, name, FileWith({}));
  const FileVersion b = FileVersionOf(dir.File("b.vqf"));
  const std::string arrays =
      Cli(dir, {"show", "--json", "a.vqf"}).out + Cli(dir, {"show", "--json", "b.vqf"}).out;
  std::string lines = Cli(dir, {"show", "--jsonl", "c.vqf"}).out;
  // Guards the replacement below: a find without a match gives npos, and replace would throw on
  // that position.
  ASSERT_NE(lines.find("\"title\": \"Title\""), std::string::npos) << lines;
  // The searched text, "title": "Title" with its quotes, is 16 characters long. The edit is made
  // in the text itself so that the line reaches apply in the form show --jsonl gave it.
  lines.replace(lines.find("\"title\": \"Title\""), 16, "\"title\": \"New\"");

  const ProcessResult result = Cli(dir, {"apply", "--keep-mtime"}, arrays + lines);

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "unchanged a.vqf\nunchanged b.vqf\nwritten c.vqf\n");
  EXPECT_EQ(FileVersionOf(dir.File("b.vqf")), b);
  const FileVersion c = FileVersionOf(dir.File("c.vqf"));
  EXPECT_EQ(c.bytes, FileWith(With([](Tags& tags) { tags.title = "New"; })));
  // b.vqf was not written, so it still has the time WriteAged gave it. The check relies on
  // WriteAged giving both files the same time.
  EXPECT_EQ(c.mtimeNs, b.mtimeNs) << "--keep-mtime";

  // The order is now a, b, c, a, b, which makes the repeats objects 3 and 4. Each is reported
  // against its first mention, although they come from different arrays.
  const ProcessResult twice = Cli(dir, {"apply"}, arrays + lines + arrays);
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_EQ(twice.err,
            "belvane-cli: standard input: object 3 (\"a.vqf\"): file: the same file as object 0 (\"a.vqf\")\n"
            "belvane-cli: standard input: object 4 (\"b.vqf\"): file: the same file as object 1 (\"b.vqf\")\n"
            "belvane-cli: standard input: refused; nothing was written\n");
}

// A name that is not UTF-8 reaches apply by its exact bytes, which file_base64 holds.
TEST_F(ApplyTest, FindsANameThatIsNotUtf8ByItsBytes) {
  WriteAged(dir, "caf\xe9.vqf", FileWith({}));
  Json json = ShowJson(dir, {"caf\xe9.vqf"});
  // The eight bytes of the name encode in groups of three: "caf" gives Y2Fm, 0xE9 with ".v" gives
  // 6S52, and the last two bytes "qf" give cWY=. The byte 0xE9 followed by "." is not valid UTF-8,
  // so a JSON string cannot carry it as it is.
  ASSERT_EQ(json[0]["file_base64"], "Y2Fm6S52cWY=");
  json[0]["title"] = "New";

  const ProcessResult result = Cli(dir, {"apply"}, json.dump());

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "written caf\xe9.vqf\n");
  EXPECT_EQ(ReadWholeFile(dir.File("caf\xe9.vqf")), FileWith(With([](Tags& tags) { tags.title = "New"; })));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"caf\xe9.vqf"});
}

TEST_F(ApplyTest, GoesOnAfterAFailingFile) {
  dir.Write("a.vqf", FileWith({}));
  WriteAged(dir, "b.vqf", FileWith({}));
  // The file can still be read, so its object passes the look at the file and only the write goes
  // wrong. That is why it is reported as failed while c.vqf and missing.vqf are refused.
  ASSERT_EQ(::chmod(dir.File("b.vqf").c_str(), 0444), 0);
  const std::string cut = FileWith({}).substr(0, 50);
  dir.Write("c.vqf", cut);
  dir.Write("d.vqf", FileWith({}));
  const FileVersion b = FileVersionOf(dir.File("b.vqf"));
  std::string json = "[";
  // The size is 1 only while the text holds just the opening bracket, so the first object gets no
  // comma before it.
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf", "missing.vqf", "d.vqf"})
    json += std::string(json.size() > 1 ? ", " : "") + R"({"file": ")" + name + R"(", "title": "New"})";
  json += "]";

  const ProcessResult result = Cli(dir, {"apply", "-"}, json);

  // One status covers the run, even though two files were written. A missing file counts against
  // itself alone and does not refuse the input.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "written a.vqf\nfailed b.vqf\nrefused c.vqf\nrefused missing.vqf\nwritten d.vqf\n");
  EXPECT_EQ(result.err,
            "belvane-cli: b.vqf: File access denied\n"
            "belvane-cli: c.vqf: Read beyond end of file\n"
            "belvane-cli: missing.vqf: File not found\n");
  const std::string written = FileWith(With([](Tags& tags) { tags.title = "New"; }));
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), written);
  EXPECT_EQ(FileVersionOf(dir.File("b.vqf")), b);
  EXPECT_EQ(ReadWholeFile(dir.File("c.vqf")), cut);
  EXPECT_EQ(ReadWholeFile(dir.File("d.vqf")), written);
  // missing.vqf was not created by the attempt to edit it, and the failed write of b.vqf left
  // nothing behind.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf", "c.vqf", "d.vqf"}));
}

TEST_F(ApplyTest, DryRunPrintsEachChangeAndWritesNothing) {
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) WriteAged(dir, name, FileWith({}));
  std::vector<FileVersion> before;
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) before.push_back(FileVersionOf(dir.File(name)));
  Json json = ShowJson(dir, {"a.vqf", "b.vqf", "c.vqf"});
  json[0]["title"] = "\u00e9\x1b[2J";
  // The new line break appears in the preview as \x0D\x0A, so a dry run prints the text as it
  // would be stored and not as the JSON gave it.
  json[0]["comment"] = std::string("x\n\0y", 4);
  json[0]["header_ptr"] = "(c)";
  json[2]["has_file_chunk"] = false;
  // c.vqf now has one edit that is allowed and one that is not. It is printed as refused, without
  // a list of the changes it would have had.
  json[2]["channels"] = 1;

  const ProcessResult result = Cli(dir, {"apply", "--dry-run", "-"}, json.dump());

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "would write a.vqf\n"
            "  title: \"Title\" -> \"\u00e9\\x1B[2J\"\n"
            "  comment: \"Line one\\x0D\\x0ALine two\" -> \"x\\x0D\\x0A\\x00y\"\n"
            "  header_ptr: \"DATA\" -> \"(c) \"\n"
            "unchanged b.vqf\n"
            "refused c.vqf\n");
  EXPECT_EQ(result.err, "belvane-cli: c.vqf: channels differs from the file's and cannot be changed\n");
  const char* names[] = {"a.vqf", "b.vqf", "c.vqf"};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(FileVersionOf(dir.File(names[i])), before[i]) << names[i];

  // An absent key is not compared with the file, so taking it out leaves only the allowed edit and
  // the exit status becomes 0.
  json[2].erase("channels");
  const ProcessResult fine = Cli(dir, {"apply", "--dry-run"}, json.dump());
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
  // The object still holds the filename show printed, which does not clash with the false flag
  // because it equals the stored name. Dropping the chunk is shown as two changes, the name and
  // the flag. The output is searched, not compared, since it also lists a.vqf.
  EXPECT_NE(fine.out.find("would write c.vqf\n"
                          "  filename: \"song.vqf\" -> \"\"\n"
                          "  has_file_chunk: true -> false\n"),
            std::string::npos)
      << fine.out;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(FileVersionOf(dir.File(names[i])), before[i]) << names[i];
}

TEST_F(ApplyTest, WriteDryRunPrintsWhatItsOptionsWouldChange) {
  WriteAged(dir, "a.vqf", FileWith({}));
  // This title is already what the command will ask for, so the preview of b.vqf must have no
  // title line. Its missing FILE chunk makes --filename a change here, while a.vqf already has
  // that name.
  WriteAged(dir, "b.vqf", FileWith(With([](Tags& tags) { tags.title = "New", tags.file.reset(); })));
  dir.Write("cut.vqf", FileWith({}).substr(0, 30));
  const FileVersion a = FileVersionOf(dir.File("a.vqf"));
  const FileVersion b = FileVersionOf(dir.File("b.vqf"));

  // The comment is given with a bare LF and the files store CR LF, yet no comment line is
  // expected: write compares line breaks as loosely as apply does.
  const ProcessResult result =
      Cli(dir, {"write", "--dry-run", "--title=New", "--comment=Line one\nLine two", "--filename=song.vqf",
                "--header-ptr=COMM", "a.vqf", "b.vqf", "cut.vqf"});

  EXPECT_EQ(result.exitCode, 1);
  // cut.vqf has no line here, only its message in the error output, whereas apply would print it
  // as refused.
  EXPECT_EQ(result.out,
            "would write a.vqf\n"
            "  title: \"Title\" -> \"New\"\n"
            "  header_ptr: \"DATA\" -> \"COMM\"\n"
            "would write b.vqf\n"
            "  filename: \"\" -> \"song.vqf\"\n"
            "  has_file_chunk: false -> true\n"
            "  header_ptr: \"DATA\" -> \"COMM\"\n");
  EXPECT_EQ(result.err, "belvane-cli: cut.vqf: Read beyond end of file\n");
  EXPECT_EQ(FileVersionOf(dir.File("a.vqf")), a);
  EXPECT_EQ(FileVersionOf(dir.File("b.vqf")), b);

  const ProcessResult drop = Cli(dir, {"write", "--dry-run", "--drop-filename", "a.vqf"});
  EXPECT_EQ(drop.exitCode, 0) << drop.err;
  EXPECT_EQ(drop.out,
            "would write a.vqf\n  filename: \"song.vqf\" -> \"\"\n  has_file_chunk: true -> false\n");
  EXPECT_EQ(FileVersionOf(dir.File("a.vqf")), a);
}

// A round trip through a shell and jq, as a user types it, with another tool editing the JSON.
TEST_F(ApplyTest, JqRoundTripSetsEachTitleFromTheFileName) {
  // Only this path is tried, as the PATH set below holds no folder other than the program's own,
  // /usr/bin and /bin.
  if (::access("/usr/bin/jq", X_OK) != 0) GTEST_SKIP() << "jq is not installed (scripts/install-deps test)";
  dir.Write("Night Train.vqf", FileWith({}));
  // The title already equals the file name without its ending, so the filter sets the same value
  // again and the file must not be written.
  dir.Write("b.vqf", FileWith(With([](Tags& tags) { tags.title = "b"; })));
  const FileVersion b = FileVersionOf(dir.File("b.vqf"));
  ProcessOptions options;
  options.cwd = dir.Path();
  // The program's folder comes first, so the shell finds the binary under test ahead of one
  // installed in the system under the same name.
  options.env["PATH"] = std::filesystem::path(kCli).parent_path().string() + ":/usr/bin:/bin";

  const ProcessResult result = RunProcess(
      "/bin/sh",
      {"-c",
       R"(belvane-cli show --json *.vqf | jq '[.[] | .title = (.file | rtrimstr(".vqf"))]' | belvane-cli apply -)"},
      options);

  // The shell gives the status of the last command in the pipe, so this speaks for apply alone.
  // Trouble in show or jq has to be caught by the checks on the two outputs.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The order is that of the shell's expansion of *.vqf. It has to sort by byte, which puts the
  // capital N ahead of b.
  EXPECT_EQ(result.out, "written Night Train.vqf\nunchanged b.vqf\n");
  EXPECT_EQ(ReadWholeFile(dir.File("Night Train.vqf")),
            FileWith(With([](Tags& tags) { tags.title = "Night Train"; })));
  EXPECT_EQ(FileVersionOf(dir.File("b.vqf")), b);
}

TEST(ApplyUsage, ExitsTwoOnUsageErrors) {
  TempDir dir;
  // The three cases are one operand too many, an unknown option and an input file that does not
  // exist. Only the status and the presence of a message are checked for all three.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"apply", "a.json", "b.json"}, {"apply", "--bogus"}, {"apply", "missing.json"}}) {
    const ProcessResult result = Cli(dir, args);
    EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_NE(result.err, "") << ::testing::PrintToString(args);
  }
  // In the words of every other file operation, as --files-from says them too.
  EXPECT_EQ(Cli(dir, {"apply", "missing.json"}).err, "belvane-cli: missing.json: File not found\n");
  // A missing folder on the way gives another message than a missing file in a folder that exists.
  EXPECT_EQ(Cli(dir, {"apply", "no-folder/a.json"}).err, "belvane-cli: no-folder/a.json: Invalid filename\n");
  const ProcessResult folder = Cli(dir, {"apply", "."});
  EXPECT_EQ(folder.exitCode, 2);
  EXPECT_EQ(folder.err, "belvane-cli: .: Not a regular file\n");
  // Input of nothing but white space is refused, so a command ahead in a pipe that printed nothing
  // does not pass for success.
  EXPECT_EQ(Cli(dir, {"apply"}, " \n").err,
            "belvane-cli: standard input: holds no JSON, where show --json or --jsonl output was expected\n"
            "belvane-cli: standard input: refused; nothing was written\n");
  // An empty array is valid input that names no files. There is nothing to do, so it succeeds and
  // prints nothing, unlike the blank input above.
  const ProcessResult empty = Cli(dir, {"apply"}, "[]");
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
}

}  // namespace
}  // namespace belvane::testing
