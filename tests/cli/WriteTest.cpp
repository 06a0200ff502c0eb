// `belvane-cli write` end to end: real files in a temporary folder, the bytes they hold
// afterwards, what was printed and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

using testing::Names;

// Puts files with known tags into a temporary folder, runs the write subcommand there through
// RunWrite and compares the bytes afterwards with those FileWith builds for the expected tags.
// Three tables of cases cover what options write, how an argument's place decides its meaning, and
// which command lines are refused before any file is touched. The single tests after them deal
// with several files in one run, files that need no change, kept modification times and system
// errors. Most tests also list the folder, so that a leftover temporary file fails them.
constexpr const char* kCli = BELVANE_CLI_PATH;

// The arguments are taken by value because the subcommand is put in front of them. The program
// runs inside the folder, so tests can pass bare file names and find the same names in the
// messages.
ProcessResult RunWrite(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "write");
  ProcessOptions options;
  options.cwd = dir.Path();
  return RunProcess(kCli, args, options);
}

// The options leave out the file, which the test adds. The expected tags describe the whole file
// and not just the change: With starts from the default tags and edits a few, so a write that
// disturbed another tag would fail too.
struct WriteCase {
  const char* name;
  std::vector<std::string> options;
  Tags expected;
};

// Lets GoogleTest name a case in its failure messages instead of dumping the struct's bytes.
void PrintTo(const WriteCase& writeCase, std::ostream* out) { *out << writeCase.name; }

class WriteOptionTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteOptionTest, WritesWhatTheOptionsSay) {
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));

  // GetParam returns a const reference, so the options are copied before the file name is added.
  // The lambda is called on the spot to keep that copy out of the test's scope.
  const ProcessResult result = RunWrite(dir, [&] {
    auto args = GetParam().options;
    args.push_back("a.vqf");
    return args;
  }());

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // Compares every byte, so the header and the untouched chunks are checked along with the tag.
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith(GetParam().expected));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteOptionTest,
    ::testing::Values(
        WriteCase{"Title", {"--title=New"}, With([](Tags& tags) { tags.title = "New"; })},
        WriteCase{"TheLastOfARepeatedOption",
                  {"--title=First", "--author=A", "--title=Last"},
                  With([](Tags& tags) { tags.title = "Last", tags.author = "A"; })},
        WriteCase{"EmptyTitleBeforeAnotherOption", {"--title=", "--author=Me"}, With([](Tags& tags) {
                    // "--title=" must give an empty title and leave the next argument alone, not
                    // take "--author=Me" as its value.
                    tags.title = "", tags.author = "Me";
                  })},
        WriteCase{"TextsBeginningWithADash", {"--author=-x", "--copyright=--y"}, With([](Tags& tags) {
                    // After the "=", a leading dash belongs to the text and does not start another
                    // option.
                    tags.author = "-x", tags.copyright = "--y";
                  })},
        WriteCase{
            "AllFourTags", {"--title=T", "--author=A", "--copyright=C", "--comment=M"}, With([](Tags& tags) {
              tags.title = "T", tags.author = "A", tags.copyright = "C", tags.comment = "M";
            })},
        WriteCase{"CodePageCharacters", {"--title=\xc3\xa9t\xc3\xa9 \xe2\x82\xac"}, With([](Tags& tags) {
                    // The command line is UTF-8 and the file is Windows-1252: the two bytes of é
                    // become 0xE9, and the three bytes of the euro sign become 0x80.
                    tags.title = "\xe9t\xe9 \x80";
                  })},
        WriteCase{"CommentLineBreaks", {"--comment=a\nb\r\nc\rd\n"}, With([](Tags& tags) {
                    // Each kind of line break is stored as \r\n. The one that is \r\n already must
                    // not be doubled, and the break at the end is kept.
                    tags.comment = "a\r\nb\r\nc\r\nd\r\n";
                  })},
        WriteCase{"FileName", {"--filename=other.vqf"}, With([](Tags& tags) { tags.file = "other.vqf"; })},
        WriteCase{"DropFileName", {"--drop-filename"}, With([](Tags& tags) { tags.file.reset(); })},
        WriteCase{"HeaderPointerAtComm", {"--header-ptr=COMM"}, With([](Tags& tags) { tags.pointsAt = 0; })},
        WriteCase{
            "HeaderPointerAtCopyright", {"--header-ptr=(c)"}, With([](Tags& tags) { tags.pointsAt = 3; })}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Where an argument stands decides what it is: only an option of ours, in an option's place,
// has an empty value after "=". A value that looks like an option is a value.
struct PlacementCase {
  const char* name;
  std::vector<std::string> args;
  // What a.vqf must hold afterwards, also where the exit status is 1 because another argument
  // failed.
  Tags expected;
  // The defaults of this field and the next describe success: status 0 and nothing on standard
  // error.
  int exitCode = 0;
  std::string err;
};

void PrintTo(const PlacementCase& placementCase, std::ostream* out) { *out << placementCase.name; }

class WritePlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WritePlacementTest, TakesEachArgumentForWhatItsPlaceMakesIt) {
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));

  const ProcessResult result = RunWrite(dir, GetParam().args);

  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_EQ(result.out, "");
  // Equality with an empty text in most cases, so even a warning would fail them.
  EXPECT_EQ(result.err, GetParam().err);
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith(GetParam().expected));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

// Two cases turn on "--". Straight after --title it is that option's value and ends nothing, so
// a.vqf gets the title "--". In an option's place it ends the options, and "--author=" after it is
// a file name, equals sign included. That file does not exist, so the run ends with 1, yet a.vqf,
// named before it, is written.
INSTANTIATE_TEST_SUITE_P(Cases, WritePlacementTest,
                         ::testing::Values(PlacementCase{"ValueEndingInEquals",
                                                         {"--title", "--foo=", "a.vqf"},
                                                         With([](Tags& tags) { tags.title = "--foo="; }),
                                                         0,
                                                         ""},
                                           PlacementCase{"AttachedValueEndingInEquals",
                                                         {"--title=--foo=", "a.vqf"},
                                                         With([](Tags& tags) { tags.title = "--foo="; }),
                                                         0,
                                                         ""},
                                           PlacementCase{"CommentEndingInEquals",
                                                         {"--comment", "--x=", "a.vqf"},
                                                         With([](Tags& tags) { tags.comment = "--x="; }),
                                                         0,
                                                         ""},
                                           PlacementCase{"EmptyTitleBeforeTheFile",
                                                         {"--title=", "a.vqf"},
                                                         With([](Tags& tags) { tags.title = ""; }),
                                                         0,
                                                         ""},
                                           PlacementCase{"EmptyTitleAfterTheFile",
                                                         {"a.vqf", "--title="},
                                                         With([](Tags& tags) { tags.title = ""; }),
                                                         0,
                                                         ""},
                                           PlacementCase{"EmptyValueThenAValueEndingInEquals",
                                                         {"--author=", "--title", "--x=", "a.vqf"},
                                                         With([](Tags& tags) {
                                                           // The empty author does not swallow "--title", and
                                                           // --title then takes "--x=" whole, although it looks
                                                           // like an option with an empty value.
                                                           tags.author = "", tags.title = "--x=";
                                                         }),
                                                         0,
                                                         ""},
                                           PlacementCase{"SeparatorAsAValue",
                                                         {"--title", "--", "a.vqf"},
                                                         With([](Tags& tags) { tags.title = "--"; }),
                                                         0,
                                                         ""},
                                           PlacementCase{"FileAfterTheSeparator",
                                                         {"--title=New", "--", "a.vqf"},
                                                         With([](Tags& tags) { tags.title = "New"; }),
                                                         0,
                                                         ""},
                                           PlacementCase{"NothingSplitAfterTheSeparator",
                                                         {"--title=New", "--", "a.vqf", "--author="},
                                                         With([](Tags& tags) { tags.title = "New"; }),
                                                         1,
                                                         "belvane-cli: --author=: File not found\n"},
                                           PlacementCase{"FlagWithAnEmptyValue",
                                                         {"--drop-filename=", "a.vqf"},
                                                         With([](Tags& tags) { tags.file.reset(); }),
                                                         0,
                                                         ""}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WriteTest, GoesOnAfterAFailureAndReportsIt) {
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  // Keeping the first 50 bytes cuts the file off partway, so reading it fails before anything can
  // be written.
  const std::string broken = FileWith({}).substr(0, 50);
  dir.Write("b.vqf", broken);
  ::chmod(dir.Write("c.vqf", FileWith({})).c_str(), 0444);
  // The last file is sound, to show that the run goes on after three different failures.
  dir.Write("d.vqf", FileWith({}));

  const ProcessResult result =
      RunWrite(dir, {"--title=New", "a.vqf", "b.vqf", "c.vqf", "missing.vqf", "d.vqf"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // Messages come in the order of the arguments, one for each file that failed, and the files that
  // were written are not mentioned.
  EXPECT_EQ(result.err,
            "belvane-cli: b.vqf: Read beyond end of file\n"
            "belvane-cli: c.vqf: File access denied\n"
            "belvane-cli: missing.vqf: File not found\n");
  const std::string written = FileWith(With([](Tags& tags) { tags.title = "New"; }));
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), written);
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), broken);
  // Renaming a new file over this one would need write permission only on the folder, so the
  // file's own mode has to be respected separately. Its bytes must be as they were.
  EXPECT_EQ(ReadWholeFile(dir.File("c.vqf")), FileWith({}));
  EXPECT_EQ(ReadWholeFile(dir.File("d.vqf")), written);
}

TEST(WriteTest, UsesATemporaryFileInEachFilesDirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("one"));
  std::filesystem::create_directory(dir.File("two"));
  dir.Write("one/a.vqf", FileWith({}));
  // The name is a byte that is not valid UTF-8. That is refused in the text of a tag, as
  // --filename=\xff shows further on, but a path is passed through as it is.
  dir.Write("two/\xff.vqf", FileWith({}));

  // One path is relative and the other begins with the temporary folder's path, so both ways of
  // finding a file's directory are used in one run.
  const ProcessResult result = RunWrite(dir, {"--author=Me", "one/a.vqf", dir.File("two/\xff.vqf")});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string written = FileWith(With([](Tags& tags) { tags.author = "Me"; }));
  EXPECT_EQ(ReadWholeFile(dir.File("one/a.vqf")), written);
  EXPECT_EQ(ReadWholeFile(dir.File("two/\xff.vqf")), written);
  // Each folder holds just its own file, so nothing temporary was left in either.
  EXPECT_EQ(Names(dir.File("one")), std::vector<std::string>{"a.vqf"});
  EXPECT_EQ(Names(dir.File("two")), std::vector<std::string>{"\xff.vqf"});
}

// A command line that must be refused as a whole. Only a telling part of the message is given,
// since these cases are about what happens to the files.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  const char* shown;  // what standard error must name
};

void PrintTo(const RefusedCase& refusedCase, std::ostream* out) { *out << refusedCase.name; }

class WriteRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WriteRefusalTest, WritesNothingAndExitsWithTwo) {
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  // The second file is there for the cases that name both: a refusal that came only after the
  // first was written would leave the two different.
  dir.Write("b.vqf", FileWith({}));

  const ProcessResult result = RunWrite(dir, GetParam().args);

  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find(GetParam().shown), std::string::npos) << result.err;
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith({}));
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), FileWith({}));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf"}));
}

// In "CommentOutsideTheCodePage" the title is fine and only the later comment cannot be encoded.
// Since a.vqf must keep its old title, all the texts have to be converted before the first file is
// opened for writing. "KeepAndDropTheFileName" asks for two things that cannot both be done, and
// is refused rather than settled by order.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRefusalTest,
    ::testing::Values(
        RefusedCase{"TitleOutsideTheCodePage", {"--title=\xe6\x97\xa5", "a.vqf", "b.vqf"}, "--title"},
        RefusedCase{
            "CommentOutsideTheCodePage", {"--title=ok", "--comment=x\xf0\x9f\x8e\xb5", "a.vqf"}, "--comment"},
        RefusedCase{"FileNameNotUtf8", {"--filename=\xff", "a.vqf"}, "--filename"},
        RefusedCase{"NoFile", {"--title=x"}, "FILE"},
        RefusedCase{"NothingToWrite", {"a.vqf", "b.vqf"}, "nothing to write"},
        RefusedCase{
            "KeepAndDropTheFileName", {"--filename=x", "--drop-filename", "a.vqf"}, "--drop-filename"},
        RefusedCase{"UnknownHeaderPointer", {"--header-ptr=FILE", "a.vqf"}, "--header-ptr"},
        RefusedCase{"UnknownOption", {"--rating=x", "a.vqf"}, "--rating"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A file whose bytes the write would leave as they are is not rewritten at all: its inode and
// modification time stay, and it is reported, unless -q is given.
TEST(WriteTest, LeavesAFileItWouldNotChangeUntouched) {
  TempDir dir;
  // Already has the title that is about to be written, so the write would give the same bytes.
  WriteAged(dir, "same.vqf", FileWith(With([](Tags& tags) { tags.title = "New"; })));
  WriteAged(dir, "other.vqf", FileWith({}));
  // The header size designates the second of two NAME chunks: pointing it at the first
  // changes the bytes though show names the same chunk.
  const std::string twice =
      VqfBuilder().Add("NAME", "New").Add("NAME", "New").Data("x", 1).HeaderPointsAt(1).Build();
  WriteAged(dir, "twice.vqf", twice);
  // Taken before the run. It holds the inode and the modification time beside the bytes, so a
  // rewrite with equal content would still be noticed.
  const FileVersion same = FileVersionOf(dir.File("same.vqf"));

  const ProcessResult result = RunWrite(dir, {"--title=New", "same.vqf", "other.vqf", "twice.vqf"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Only the file left alone is reported; the two that were changed go unmentioned.
  EXPECT_EQ(result.out, "unchanged same.vqf\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(FileVersionOf(dir.File("same.vqf")), same);
  EXPECT_EQ(ReadWholeFile(dir.File("other.vqf")), FileWith(With([](Tags& tags) { tags.title = "New"; })));
  EXPECT_EQ(ReadWholeFile(dir.File("twice.vqf")),
            VqfBuilder().Add("NAME", "New").Add("NAME", "New").Data("x", 1).HeaderPointsAt(0).Build());

  // By now other.vqf has the title as well, so both files would be reported as unchanged if -q did
  // not silence it.
  const ProcessResult quiet = RunWrite(dir, {"-q", "--title=New", "same.vqf", "other.vqf"});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(FileVersionOf(dir.File("same.vqf")), same);

  const ProcessResult dryRun = RunWrite(dir, {"--dry-run", "--title=New", "same.vqf"});
  // A dry run reports such a file in the same words as a real one.
  EXPECT_EQ(dryRun.out, "unchanged same.vqf\n");
}

TEST(WriteTest, KeepsTheModificationTimeWhenAsked) {
  TempDir dir;
  WriteAged(dir, "a.vqf", FileWith({}));
  // The name fits the pattern used below: "01" for the track, "Night Train" for the title, with "
  // - " between them. Thus the option is tried with tags from the command line and with tags from
  // the name.
  WriteAged(dir, "01 - Night Train.vqf", FileWith({}));
  // Both versions are recorded before the runs, to have the old times to compare with.
  const FileVersion a = FileVersionOf(dir.File("a.vqf"));
  const FileVersion named = FileVersionOf(dir.File("01 - Night Train.vqf"));

  const ProcessResult written = RunWrite(dir, {"--keep-mtime", "--title=New", "a.vqf"});
  const ProcessResult fromName =
      RunWrite(dir, {"--keep-mtime", "--from-name=%{track} - %{title}", "01 - Night Train.vqf"});

  EXPECT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(fromName.exitCode, 0) << fromName.err;
  const FileVersion after = FileVersionOf(dir.File("a.vqf"));
  EXPECT_EQ(after.bytes, FileWith(With([](Tags& tags) { tags.title = "New"; })));
  // A new inode shows that the file really was replaced. Without this, the equal times below could
  // come from a file nobody had touched.
  EXPECT_NE(after.inode, a.inode);
  // Compared in nanoseconds, so a time restored only to the second would fail unless its fraction
  // happened to be zero.
  EXPECT_EQ(after.mtimeNs, a.mtimeNs);
  EXPECT_EQ(FileVersionOf(dir.File("01 - Night Train.vqf")).mtimeNs, named.mtimeNs);
  // The bytes must differ here too, or the kept time would prove nothing.
  EXPECT_NE(FileVersionOf(dir.File("01 - Night Train.vqf")).bytes, named.bytes);
}

// A message that is only the system's number gets the system's own words.
TEST(WriteTest, DescribesAnErrorKnownOnlyByItsNumber) {
  TempDir dir;
  // A link that points at itself can be created but not followed: opening it fails with ELOOP,
  // which is number 40 on Linux.
  ASSERT_EQ(::symlink("loop.vqf", dir.File("loop.vqf").c_str()), 0);

  const ProcessResult written = RunWrite(dir, {"--title=x", "loop.vqf"});
  ProcessOptions options;
  options.cwd = dir.Path();
  // RunWrite would put "write" in front, so show is started directly, in the same folder.
  const ProcessResult shown = RunProcess(kCli, {"show", "loop.vqf"}, options);

  EXPECT_EQ(written.exitCode, 1);
  // The number comes first and the system's text for it in brackets. Reading through show must
  // fail with the same line as writing does.
  EXPECT_EQ(written.err, "belvane-cli: loop.vqf: I/O error 40 (Too many levels of symbolic links)\n");
  EXPECT_EQ(shown.err, "belvane-cli: loop.vqf: I/O error 40 (Too many levels of symbolic links)\n");
}

}  // namespace
}  // namespace belvane::testing
