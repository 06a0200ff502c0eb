// The window's command line: what it asks for, where the window then opens and which file it
// shows, and the program's own answers to --help, --version and a wrong option.
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <QImageReader>

#include "tests/support/RunProcess.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CommandLine.h"
#include "ui/DirectoryScan.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::SampleVqf;
using Kind = CommandLine::Kind;

// One row of the parser's table. The arguments come without the program's name, and `path` is
// empty in every row whose action is not Open.
struct ParseCase {
  std::vector<std::string> arguments;
  Kind action;
  std::string path;
};

// The rows fix the order of precedence: --version wins over a path before it and a bad option
// after it, and what follows "--" counts as a path, even "--help". An empty argument is an error,
// while no argument opens without a path.
TEST(CommandLineParse, TakesOnePathHelpAndVersionAndRefusesTheRest) {
  const ParseCase cases[] = {
      {{}, Kind::Open, ""},
      {{"/music/album"}, Kind::Open, "/music/album"},
      {{"song.vqf"}, Kind::Open, "song.vqf"},
      {{"-"}, Kind::Open, "-"},
      {{"--", "--help"}, Kind::Open, "--help"},
      {{"--", "-x.vqf"}, Kind::Open, "-x.vqf"},
      {{"--help"}, Kind::Help, ""},
      {{"/music", "--version"}, Kind::Version, ""},
      {{"--version", "--bogus"}, Kind::Version, ""},
      {{"--bogus"}, Kind::UsageError, ""},
      {{"-x"}, Kind::UsageError, ""},
      {{"a", "b"}, Kind::UsageError, ""},
      {{"--", "a", "b"}, Kind::UsageError, ""},
      {{""}, Kind::UsageError, ""},
  };
  for (const ParseCase& test : cases) {
    // The brackets keep an empty argument visible in a failure message: {""} shows as [], no
    // arguments as nothing.
    std::string shown;
    for (const auto& argument : test.arguments) shown += "[" + argument + "]";
    const CommandLine line = ParseCommandLine(test.arguments);
    EXPECT_EQ(line.Action, test.action) << shown;
    EXPECT_EQ(line.Path, test.path) << shown;
    EXPECT_EQ(line.Problem.empty(), test.action != Kind::UsageError) << shown;
  }
}

struct ToolkitCase {
  std::vector<std::string> arguments;
  std::vector<std::string> kept;
};

// What Qt leaves of the command line, known before Qt is started.
TEST(CommandLineParse, LeavesOutTheOptionsQtTakesForItself) {
  // A value may be the next argument or joined with "=", and an option at the end may lack one.
  // "--" does not stop the removal but stays itself, and "-platformx" stays since only the whole
  // name counts.
  const ToolkitCase cases[] = {
      {{"-platform", "offscreen", "song.vqf"}, {"song.vqf"}},
      {{"--platform", "offscreen"}, {}},
      {{"-style", "fusion", "-reverse", "/music"}, {"/music"}},
      {{"-style=fusion", "-stylesheet=a.qss", "--bogus"}, {"--bogus"}},
      {{"-display", ":0", "-geometry", "500x500", "a", "b"}, {"a", "b"}},
      {{"--", "-platform", "offscreen", "x"}, {"--", "x"}},
      {{"-platform"}, {}},
      {{"-platformx", "--help", "-", ""}, {"-platformx", "--help", "-", ""}},
  };
  for (const ToolkitCase& test : cases) {
    std::string shown;
    for (const auto& argument : test.arguments) shown += "[" + argument + "]";
    EXPECT_EQ(WithoutToolkitOptions(test.arguments), test.kept) << shown;
  }
}

class StartPlaceTest : public WindowTest {
 protected:
  // The box the folder list shows for a folder it cannot enter.
  ShownBox FolderListBoxFor(const std::string& path) {
    OpenWindow();
    // Cleared before OpenDirectory so that only its box is counted, and again after it so that the
    // caller starts from none.
    boxes.clear();
    form->OpenDirectory(path);
    EXPECT_EQ(boxes.size(), 1u);
    // EXPECT_EQ does not stop on failure, so an empty list has to be handled before front().
    const ShownBox shown = boxes.empty() ? ShownBox{} : boxes.front();
    boxes.clear();
    return shown;
  }
};

TEST_F(StartPlaceTest, AFolderOpensAsItselfAndAFileOnItsFolderWithItsName) {
  const std::string file = WriteVqf("b.vqf", SampleVqf("B"));
  // The expected folder is in canonical form, so the "/." added below must be gone from the
  // answer.
  const std::string canonical = CanonicalDirectory(folder.Path());
  const StartPlace onFolder = ResolveStartPlace(*application, folder.Path() + "/.");
  EXPECT_EQ(onFolder.Directory, canonical);
  EXPECT_EQ(onFolder.File, "");
  const StartPlace onFile = ResolveStartPlace(*application, file);
  EXPECT_EQ(onFile.Directory, canonical);
  EXPECT_EQ(onFile.File, "b.vqf");
  const StartPlace none = ResolveStartPlace(*application, "");
  EXPECT_TRUE(none.Directory.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StartPlaceTest, APathThatCannotBeOpenedShowsTheFolderListsBoxAndFallsBackToTheWorkingFolder) {
  const std::string file = WriteVqf("a.vqf", SampleVqf());
  // A missing name, a name under a missing folder, and a file used as a folder.
  const std::string paths[] = {folder.File("missing"), folder.File("missing/deeper.vqf"), file + "/inside"};
  for (const std::string& path : paths) {
    // The expected text comes from the folder list itself, so the two places must agree on the
    // wording for each path. It runs before ResolveStartPlace, as it empties `boxes`.
    const ShownBox expected = FolderListBoxFor(path);
    const StartPlace place = ResolveStartPlace(*application, path);
    EXPECT_TRUE(place.Directory.empty()) << path;
    EXPECT_TRUE(place.File.empty()) << path;
    ASSERT_EQ(boxes.size(), 1u) << path;
    EXPECT_EQ(boxes[0].caption, "Belvane 0.04");
    EXPECT_EQ(boxes[0].text, expected.text) << path;
    EXPECT_TRUE(boxes[0].text.endsWith(u'.')) << path;
    EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
    boxes.clear();
  }
}

TEST_F(StartPlaceTest, TheWindowOpensOnTheFileGivenWithItShown) {
  WriteVqf("a.vqf", SampleVqf("A"));
  const std::string file = WriteVqf("b.vqf", SampleVqf("B"));
  form = ShowMainWindow(*application, file);
  form->activateWindow();
  // QApplication::focusWidget() gives null while none of the application's windows is active, so
  // the focus check below has to wait for this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(form->FileListBox1->Directory(), CanonicalDirectory(folder.Path()));
  EXPECT_EQ(SelectedRows(*form->FileListBox1), std::vector<int>{1});
  EXPECT_EQ(QApplication::focusWidget(), form->FileListBox1);
  EXPECT_EQ(form->Edit_Title->text(), "B");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StartPlaceTest, AfterTheErrorBoxTheWindowOpensOnTheWorkingFolder) {
  bool windowShownBeforeTheBox = false;
  // ShowMainWindow has not returned while the box is up and `form` does not yet hold the new
  // window, so it is looked for by name among the top-level widgets.
  recorder->OnShow = [&] {
    for (const QWidget* window : QApplication::topLevelWidgets())
      windowShownBeforeTheBox =
          windowShownBeforeTheBox || (window->objectName() == "Form1" && window->isVisible());
  };
  form = ShowMainWindow(*application, folder.File("missing"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Belvane 0.04");
  EXPECT_FALSE(windowShownBeforeTheBox);
  EXPECT_EQ(form->FileListBox1->Directory(), CanonicalDirectory(WorkingDirectory()));
  EXPECT_TRUE(SelectedRows(*form->FileListBox1).empty());
}

using ShowFileTest = WindowTest;

TEST_F(ShowFileTest, TheFileIsFocusedSelectedAndShownAsIfClicked) {
  for (const char* letter : {"A", "B", "C"}) WriteVqf(std::string(letter) + ".vqf", SampleVqf(letter));
  // The byte E9 before a dot is not valid UTF-8, so the name can only be found if its raw bytes
  // survive on the way to the list.
  WriteVqf("caf\xe9.vqf", SampleVqf("Odd name"));
  OpenWindow();
  FileListBox& list = *form->FileListBox1;
  form->ShowFile("caf\xe9.vqf");
  EXPECT_EQ(SelectedRows(list), std::vector<int>{3});
  EXPECT_EQ(list.currentRow(), 3);
  EXPECT_EQ(QApplication::focusWidget(), &list);
  EXPECT_EQ(form->Edit_Title->text(), "Odd name");

  form->ShowFile("B.vqf");
  EXPECT_EQ(SelectedRows(list), std::vector<int>{1});
  EXPECT_EQ(form->Edit_Title->text(), "B");
  // Going on from there behaves as after a click on it.
  QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
  // Shift+Down extends from B.vqf to the next row, so ShowFile must have left the selection's
  // anchor there, not just its highlight.
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(form->Edit_Title->text(), "C");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ShowFileTest, ANameNotListedChangesNothing) {
  WriteVqf("a.vqf", SampleVqf("A"));
  folder.Write("notes.txt", "text");
  OpenWindow();
  // One file that exists but is not listed, one that does not exist and an empty name.
  for (const char* name : {"notes.txt", "missing.vqf", ""}) {
    form->ShowFile(name);
    EXPECT_TRUE(SelectedRows(*form->FileListBox1).empty()) << name;
    EXPECT_EQ(QApplication::focusWidget(), form->DirectoryListBox1) << name;
    EXPECT_TRUE(form->Edit_Title->text().isEmpty()) << name;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST(ApplicationIconTest, TheBuiltInIconDraws) {
  if (!QImageReader::supportedImageFormats().contains("svg"))
    GTEST_SKIP() << "Qt's SVG plugin (libqt6svg6) is not installed";
  const QIcon icon = ApplicationIcon();
  ASSERT_FALSE(icon.isNull());
  // An icon made from a file name is not null even when the file cannot be drawn, so a pixmap is
  // rendered as well.
  EXPECT_FALSE(icon.pixmap(48).isNull());
}

// Answers go to `out` with exit code 0, and errors to `err` with 2; the other stream stays empty.
struct ProgramCase {
  std::vector<std::string> arguments;
  int exitCode;
  std::string out;
  std::string err;
};

// With these gone the child finds no display, and no platform named in the test's own environment.
const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(BelvaneProgram, AnswersHelpVersionAndAWrongCommandLineWithoutADisplay) {
  const std::string tryHelp = "\nTry 'belvane --help'.\n";
  const ProgramCase cases[] = {
      {{"--version"}, 0, "Belvane 0.04\n", ""},
      {{"--help"}, 0, UsageText(), ""},
      {{"--bogus"}, 2, "", "belvane: unknown option --bogus" + tryHelp},
      {{"one", "two"}, 2, "", "belvane: only one folder or file can be opened" + tryHelp},
      {{""}, 2, "", "belvane: the path is empty" + tryHelp},
      // Qt's own options are Qt's, and their values no paths.
      {{"-platform", "offscreen", "one", "two"},
       2,
       "",
       "belvane: only one folder or file can be opened" + tryHelp},
      {{"-style", "fusion", "--bogus"}, 2, "", "belvane: unknown option --bogus" + tryHelp},
  };
  for (const ProgramCase& test : cases) {
    belvane::testing::ProcessOptions options;
    options.unset = kNoDisplay;
    const auto result = belvane::testing::RunProcess(BELVANE_PATH, test.arguments, options);
    // Every row has at least one argument, so arguments[0] exists.
    EXPECT_EQ(result.exitCode, test.exitCode) << test.arguments[0];
    EXPECT_EQ(result.out, test.out) << test.arguments[0];
    EXPECT_EQ(result.err, test.err) << test.arguments[0];
  }
  EXPECT_TRUE(UsageText().starts_with("Usage: belvane [FOLDER | FILE]\n"));
}

// Still running after a while: the window opened on the platform asked for, with no display.
TEST(BelvaneProgram, QtsOwnOptionsStillReachQt) {
  belvane::testing::TempDir folder;
  belvane::testing::ProcessOptions options;
  options.unset = kNoDisplay;
  options.cwd = folder.Path();
  const pid_t child = belvane::testing::StartProcess(BELVANE_PATH, {"-platform", "offscreen"}, options);
  // A child that cannot start its platform gets a second to end by itself.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child still runs, which is the passing case. It is
  // then killed and reaped below, and exitCode is 128 + 9 = 137.
  const pid_t ended = ::waitpid(child, &status, WNOHANG);
  if (ended == 0) ::kill(child, SIGKILL);
  const int exitCode = belvane::testing::WaitForProcess(child);
  EXPECT_EQ(ended, 0) << "belvane -platform offscreen ended with " << exitCode;
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
