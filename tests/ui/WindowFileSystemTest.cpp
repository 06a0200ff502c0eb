// The window reads through the file system it is given, as the batch writes through it: a
// failure there, in the start folder, a folder opened, a drive chosen, a file clicked or the
// folder asked for on the command line, reaches the standard error box.
#include <sys/stat.h>

#include "tests/support/FailingFileSystem.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CommandLine.h"
#include "ui/DirectoryScan.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::FailingFileSystem;
using belvane::testing::SampleVqf;

// Runs the window on a file system that fails a named operation with a chosen error, and checks
// which message appears and that the window stays put. The table at the end pairs each user step
// with an operation, an error and the expected text, and one parameterised test plays every row.
// The point at which the failure is switched on decides what is tested: before the window is shown
// for the start folder, after it for the other steps. Two further tests cover a start that
// recovers in the folder above and a folder asked for on the command line.
enum class Step { Start, OpenFolder, ChooseDrive, ClickFile };

// One row of the table. `operation` is the name by which FailingFileSystem knows the call, `error`
// an errno value, and `what` labels the row in failure messages.
struct FailureCase {
  const char* what;
  Step step;
  const char* operation;
  int error;
  const char* box;
};

// GoogleTest finds this by its name and the argument's namespace; without it, a failing row would
// be printed as raw bytes.
void PrintTo(const FailureCase& test, std::ostream* out) { *out << test.what; }

class WindowFileSystemTest : public WindowTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // folder: a.vqf, music/ (b.vqf)
  WindowFileSystemTest() : files(RealFileSystem(), 0) {
    root = CanonicalDirectory(folder.Path());
    WriteVqf("a.vqf", SampleVqf("A"));
    ::mkdir(folder.File("music").c_str(), 0700);
    WriteVqf("music/b.vqf", SampleVqf("B"));
  }

  // The file system is set between construction and show(), so the first reading of the start
  // folder already goes through it.
  void ShowWindowOn(const std::string& directory) {
    form = std::make_unique<TForm1>(*application, directory);
    form->SetFileSystem(files);
    form->show();
  }
  int RowOf(const QListWidget& list, const QString& text) const {
    for (int row = 0; row < list.count(); ++row)
      if (list.item(row)->text() == text) return row;
    ADD_FAILURE() << "no row " << text.toStdString();
    return 0;
  }

  std::string root;
  FailingFileSystem files;
};

TEST_P(WindowFileSystemTest, AFailureReachesTheErrorBoxAndTheWindowStaysWhereItWas) {
  const FailureCase& test = GetParam();
  // Has to be in place before the window opens, as opening is the step under test.
  if (test.step == Step::Start) files.AlwaysFail(test.operation, test.error);
  ShowWindowOn(test.step == Step::Start ? root + "/music" : root);
  // The other steps need a window that opened without trouble, so their failure starts only now.
  if (test.step != Step::Start) {
    ASSERT_TRUE(boxes.empty());
    files.AlwaysFail(test.operation, test.error);
  }
  switch (test.step) {
    case Step::Start:
      break;
    case Step::OpenFolder:
      DoubleClickRow(*form->DirectoryListBox1, RowOf(*form->DirectoryListBox1, "music"));
      break;
    case Step::ChooseDrive:
      form->DriveComboBox1->SetVolumes({{"/", "/dev/root", "ext4"}, {root + "/music", "/dev/sdb1", "vfat"}});
      // Puts the box on the first drive, so that choosing index 1 below is a real change; a combo
      // box sends no signal when its index stays the same.
      form->DriveComboBox1->ShowDirectory(root);
      form->DriveComboBox1->setCurrentIndex(1);
      break;
    case Step::ClickFile:
      ClickRow(*form->FileListBox1, 0);
      break;
  }
  // One box even for the start row, where listing keeps failing in the folders above as well.
  ASSERT_EQ(boxes.size(), 1u) << test.what;
  EXPECT_EQ(boxes[0].caption, "Belvane 0.04") << test.what;
  EXPECT_EQ(boxes[0].text, test.box) << test.what;
  EXPECT_EQ(boxes[0].icon, MessageIcon::Error) << test.what;
  // Left out for the start row, where no folder can be listed and so there is no earlier place to
  // stay in.
  if (test.step != Step::Start) {
    EXPECT_EQ(form->DirectoryListBox1->Directory(), root) << test.what;
    EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"a.vqf"}) << test.what;
  }
  if (test.step == Step::ClickFile) {
    EXPECT_TRUE(form->Edit_Title->text().isEmpty());
  }
}

// The start folder's failures are once only, so the window can open on the folder above.
TEST_F(WindowFileSystemTest, AStartFolderThatFailsOpensOnTheFolderAbove) {
  for (const char* operation : {"Resolve", "LinkStatus", "List"}) {
    boxes.clear();
    FailingFileSystem once(RealFileSystem(), 0);
    form = std::make_unique<TForm1>(*application, root + "/music");
    form->SetFileSystem(once);
    once.AlwaysFail(operation, EIO);
    // Only the first reading of the start folder fails.
    recorder->OnShow = [&] { once.AlwaysFail(operation, 0); };
    // The first reading fails with EIO and shows a box; the box's handler then sets the error to
    // 0, so reading the folder above succeeds.
    form->show();
    ASSERT_EQ(boxes.size(), 1u) << operation;
    EXPECT_EQ(boxes[0].text, "I/O error 5.") << operation;
    EXPECT_EQ(form->DirectoryListBox1->Directory(), root) << operation;
    EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"a.vqf"}) << operation;
    // The window goes first, since `once`, which it was given, ends with this round of the loop.
    form.reset();
  }
  // The handler refers to a local of the loop that no longer exists, so it must not stay behind.
  recorder->OnShow = nullptr;
}

TEST_F(WindowFileSystemTest, TheFolderAskedForOnTheCommandLineIsReadThroughIt) {
  files.AlwaysFail("List", EMFILE);
  // The path names a file, but the error strikes when its folder is listed. An empty Directory
  // tells the caller that there is no folder to start in.
  const StartPlace place = ResolveStartPlace(*application, folder.File("a.vqf"), files);
  EXPECT_TRUE(place.Directory.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Too many open files.");
}

// EACCES and EMFILE have messages of their own, while the other errors here show their number,
// such as EIO as 5. The numbers are those of Linux.
INSTANTIATE_TEST_SUITE_P(
    EachRead, WindowFileSystemTest,
    ::testing::Values(FailureCase{"start folder listed", Step::Start, "List", EACCES, "File access denied."},
                      FailureCase{"folder resolved", Step::OpenFolder, "Resolve", ELOOP, "I/O error 40."},
                      FailureCase{"folder looked at", Step::OpenFolder, "LinkStatus", EIO, "I/O error 5."},
                      FailureCase{"folder listed", Step::OpenFolder, "List", EMFILE, "Too many open files."},
                      FailureCase{"drive listed", Step::ChooseDrive, "List", ENODEV, "I/O error 19."},
                      FailureCase{"file opened", Step::ClickFile, "OpenReadOnly", EIO, "I/O error 5."},
                      FailureCase{"file read", Step::ClickFile, "File::ReadSome", EIO, "I/O error 5."}));

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
