// "Undo last Write" in the file list's menu and by Ctrl+Z in the list: the three-click wipe
// given back byte for byte through Write's own bar and buttons, a file the companion wrote
// since left alone with its box, the undo undone, the files of a folder no longer shown, and
// what the menu says, headers too large to keep included.
#include <sys/stat.h>
#include <QMenu>

#include <set>

#include "tests/support/RunProcess.h"
#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::PatternBytes;
using belvane::testing::ProcessOptions;
using belvane::testing::ReadWholeFile;
using belvane::testing::RunProcess;
using belvane::testing::TempDir;
using belvane::testing::VqfBuilder;

// Long enough for the bar to move while each file is copied.
constexpr std::size_t kStream = 300000;
const std::vector<std::string> kSongs{"a.vqf", "b.vqf", "c.vqf"};

std::string Stream(std::uint32_t seed) { return PatternBytes(kStream, seed); }

std::string Song(const std::string& title, std::uint32_t seed) {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("AUTH", "Author of " + title)
      .Add("COMT", "Comment on " + title)
      .Data(Stream(seed), kStream)
      .Build();
}

// What the window saw each time the bar moved.
struct BarStep {
  QString writing;
  bool writeEnabled;
  bool exitEnabled;
};

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

class UndoLastWriteTest : public WindowTest {
 protected:
  // The three songs a, b, c (seeds 1, 2, 3), listed and shown.
  void OpenOnSongs() {
    for (std::size_t i = 0; i < kSongs.size(); ++i)
      WriteVqf(kSongs[i], Song(kSongs[i], static_cast<std::uint32_t>(i + 1)));
    OpenWindow();
  }
  std::string Bytes(const std::string& name) const { return ReadWholeFile(folder.File(name)); }
  QAction& UndoAction() const { return *form->FileListMenu()->actions().front(); }
  // The menu as a person opens it, and its first item's text and state.
  std::pair<QString, bool> UndoItem() {
    QTest::keyClick(form->FileListBox1, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(form->FileListMenu()->isVisible());
    std::pair<QString, bool> item{UndoAction().text(), UndoAction().isEnabled()};
    form->FileListMenu()->hide();
    return item;
  }
  // A click on the menu's item.
  void ClickUndo() {
    QTest::keyClick(form->FileListBox1, Qt::Key_F10, Qt::ShiftModifier);
    QMenu& menu = *form->FileListMenu();
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(&UndoAction()).center());
    QCoreApplication::processEvents();
  }
  // Where the keys go: the shortcut follows the focus.
  void PressCtrlZ(QWidget& widget) {
    widget.setFocus();
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
  }
  void SelectAllAndWrite(const QString& title) {
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Edit_Title->setText(title);
    QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  }
  void WatchTheBar() {
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [this](int) {
      steps.push_back(
          {form->StaticText2->text(), form->WriteButton->isEnabled(), form->ExitButton->isEnabled()});
    });
  }

  std::vector<BarStep> steps;
};

// Select all, Ctrl+click the file on show, Write: title, author and comment emptied in b and
// c. The undo gives them back through the write's own machinery, each a new file again.
TEST_F(UndoLastWriteTest, TheThreeClickWipeIsUndoneByteForByte) {
  OpenOnSongs();
  const ino_t untouched = InodeOf(folder.File("a.vqf"));
  ClickRow(*form->FileListBox1, 0);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ClickRow(*form->FileListBox1, 0, Qt::ControlModifier);
  ASSERT_TRUE(form->Edit_Title->text().isEmpty());
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  ASSERT_NE(Bytes("b.vqf").find(std::string("NAME\0\0\0\0AUTH\0\0\0\0", 16)), std::string::npos)
      << "the wipe happened";
  const ino_t wipedB = InodeOf(folder.File("b.vqf"));
  const ino_t wipedC = InodeOf(folder.File("c.vqf"));
  EXPECT_EQ(UndoItem(), std::make_pair(QString("Undo last Write (2 files)"), true));
  WatchTheBar();

  ClickUndo();

  EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
  for (std::size_t i = 0; i < kSongs.size(); ++i)
    EXPECT_TRUE(Bytes(kSongs[i]) == Song(kSongs[i], static_cast<std::uint32_t>(i + 1))) << kSongs[i];
  EXPECT_TRUE(Bytes("c.vqf").substr(Bytes("c.vqf").size() - kStream) == Stream(3));
  EXPECT_EQ(InodeOf(folder.File("a.vqf")), untouched) << "the file not written is not undone";
  EXPECT_NE(InodeOf(folder.File("b.vqf")), wipedB);
  EXPECT_NE(InodeOf(folder.File("c.vqf")), wipedC);
  std::set<QString> shown;
  for (const BarStep& step : steps) {
    if (!step.writing.isEmpty()) shown.insert(step.writing);
    EXPECT_FALSE(step.writeEnabled || step.exitEnabled) << step.writing.toStdString();
  }
  EXPECT_EQ(shown, (std::set<QString>{"b.vqf", "c.vqf"}));
  EXPECT_TRUE(form->WriteButton->isEnabled());
  EXPECT_EQ(form->StaticText2->text(), "");
}

TEST_F(UndoLastWriteTest, AFileTheCompanionWroteSinceIsLeftAloneWithItsBox) {
  OpenOnSongs();
  ClickRow(*form->FileListBox1, 0);
  SelectAllAndWrite("Window");
  ProcessOptions options;
  options.cwd = folder.Path();
  const auto companion = RunProcess(BELVANE_CLI_PATH, {"write", "-q", "--title=Script", "b.vqf"}, options);
  ASSERT_EQ(companion.exitCode, 0) << companion.err;
  const std::string byCompanion = Bytes("b.vqf");
  const ino_t companionInode = InodeOf(folder.File("b.vqf"));

  PressCtrlZ(*form->FileListBox1);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error...");
  EXPECT_EQ(boxes[0].text, "Error in b.vqf - File changed since the last Write; not undone");
  EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
  EXPECT_TRUE(Bytes("b.vqf") == byCompanion);
  EXPECT_EQ(InodeOf(folder.File("b.vqf")), companionInode);
  EXPECT_TRUE(Bytes("a.vqf") == Song("a.vqf", 1));
  EXPECT_TRUE(Bytes("c.vqf") == Song("c.vqf", 3));
  EXPECT_EQ(form->Edit_Title->text(), "a.vqf") << "the focused file is shown again as given back";
  EXPECT_EQ(UndoItem(), std::make_pair(QString("Undo last Write (2 files)"), true)) << "the undo's own";
}

TEST_F(UndoLastWriteTest, UndoingTheUndoGivesTheWriteBack) {
  OpenOnSongs();
  ClickRow(*form->FileListBox1, 0);
  SelectAllAndWrite("Window");
  std::vector<std::string> written;
  for (const std::string& name : kSongs) written.push_back(Bytes(name));

  PressCtrlZ(*form->FileListBox1);
  ASSERT_TRUE(Bytes("b.vqf") == Song("b.vqf", 2));
  PressCtrlZ(*form->FileListBox1);

  EXPECT_TRUE(boxes.empty());
  for (std::size_t i = 0; i < kSongs.size(); ++i) EXPECT_TRUE(Bytes(kSongs[i]) == written[i]) << kSongs[i];
  EXPECT_EQ(form->Edit_Title->text(), "Window");
}

// Ctrl+Z in a field is the field's own: it takes back typing, not the files; elsewhere in the
// window it does nothing.
TEST_F(UndoLastWriteTest, CtrlZUndoesTheWriteOnlyFromTheFileList) {
  OpenOnSongs();
  ClickRow(*form->FileListBox1, 0);
  SelectAllAndWrite("Window");
  const std::string written = Bytes("a.vqf");
  form->Edit_Author->setFocus();
  QTest::keyClicks(form->Edit_Author, "typed");
  PressCtrlZ(*form->Edit_Author);
  EXPECT_EQ(form->Edit_Author->text(), "Author of a.vqf");
  EXPECT_TRUE(Bytes("a.vqf") == written);
  for (QWidget* elsewhere : std::initializer_list<QWidget*>{form->DirectoryListBox1, form->WriteButton}) {
    PressCtrlZ(*elsewhere);
    EXPECT_TRUE(Bytes("a.vqf") == written) << elsewhere->objectName().toStdString();
  }

  PressCtrlZ(*form->FileListBox1);
  EXPECT_TRUE(Bytes("a.vqf") == Song("a.vqf", 1));
}

// Nothing to undo at first; a write that replaced nothing (a file refused, the other the same
// byte for byte) leaves the last undo as it was; one file is named; the menu is off while a
// batch runs.
TEST_F(UndoLastWriteTest, TheMenuSaysWhatTheUndoAppliesToAndIsOffWithNothingToUndo) {
  OpenOnSongs();
  EXPECT_EQ(UndoItem(), std::make_pair(QString("Undo last Write (nothing to undo)"), false));
  PressCtrlZ(*form->FileListBox1);
  EXPECT_TRUE(boxes.empty());

  ClickRow(*form->FileListBox1, 1);
  form->Edit_Title->setText("New");
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  EXPECT_EQ(UndoItem(), std::make_pair(QString::fromUtf8("Undo last Write (\u201cb.vqf\u201d)"), true));

  ::chmod(folder.File("a.vqf").c_str(), 0444);
  // Clicks that soon after a batch are taken for the end of the gesture that started it.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  ClickRow(*form->FileListBox1, 0);
  ClickRow(*form->FileListBox1, 1, Qt::ControlModifier);
  form->Edit_Title->setText("New");
  bool offDuringTheBatch = false;
  recorder->OnShow = [&] { offDuringTheBatch = !UndoAction().isEnabled(); };
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error in a.vqf - File access denied");
  EXPECT_TRUE(offDuringTheBatch);
  EXPECT_EQ(UndoItem(), std::make_pair(QString::fromUtf8("Undo last Write (\u201cb.vqf\u201d)"), true));
}

// Only the files the write replaced are undone; the one it could not write is not touched.
TEST_F(UndoLastWriteTest, APartlyFailedWriteIsUndoneForTheFilesItReplaced) {
  OpenOnSongs();
  ::chmod(folder.File("b.vqf").c_str(), 0444);
  ClickRow(*form->FileListBox1, 0);
  SelectAllAndWrite("Window");
  ASSERT_EQ(boxes.size(), 1u);
  const ino_t refused = InodeOf(folder.File("b.vqf"));
  EXPECT_EQ(UndoItem(), std::make_pair(QString("Undo last Write (2 files)"), true));

  PressCtrlZ(*form->FileListBox1);

  EXPECT_EQ(boxes.size(), 1u) << boxes.back().text.toStdString();
  for (std::size_t i = 0; i < kSongs.size(); ++i)
    EXPECT_TRUE(Bytes(kSongs[i]) == Song(kSongs[i], static_cast<std::uint32_t>(i + 1))) << kSongs[i];
  EXPECT_EQ(InodeOf(folder.File("b.vqf")), refused);
}

TEST_F(UndoLastWriteTest, TheWriteOfAllTagsIsUndoneToo) {
  OpenOnSongs();
  ClickRow(*form->FileListBox1, 0);
  ClickRow(*form->FileListBox1, 2, Qt::ShiftModifier);
  ASSERT_NE(form->OpenAllTags(), nullptr);
  AllTagsDialog& dialog = *form->AllTags();
  constexpr TagIndex kAlbum = 5;
  QTest::keyClicks(static_cast<QLineEdit*>(dialog.Field(kAlbum)), "One album");
  dialog.WriteButton()->click();
  QCoreApplication::processEvents();
  ASSERT_FALSE(Bytes("a.vqf") == Song("a.vqf", 1));
  EXPECT_EQ(UndoItem(), std::make_pair(QString("Undo last Write (3 files)"), true));
  // As the desktop gives the window back when the dialog goes; offscreen, nothing does.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

  PressCtrlZ(*form->FileListBox1);

  for (std::size_t i = 0; i < kSongs.size(); ++i)
    EXPECT_TRUE(Bytes(kSongs[i]) == Song(kSongs[i], static_cast<std::uint32_t>(i + 1))) << kSongs[i];
}

// The undo goes by the batch's paths, whatever folder the lists show meanwhile.
TEST_F(UndoLastWriteTest, UndoesTheFilesOfAFolderNoLongerShown) {
  OpenOnSongs();
  ClickRow(*form->FileListBox1, 0);
  SelectAllAndWrite("Window");
  TempDir other;
  other.Write("other.vqf", Song("other", 9));
  ASSERT_TRUE(form->OpenDirectory(other.Path()));

  PressCtrlZ(*form->FileListBox1);

  EXPECT_TRUE(boxes.empty());
  for (std::size_t i = 0; i < kSongs.size(); ++i)
    EXPECT_TRUE(Bytes(kSongs[i]) == Song(kSongs[i], static_cast<std::uint32_t>(i + 1))) << kSongs[i];
  EXPECT_TRUE(ReadWholeFile(other.File("other.vqf")) == Song("other", 9));
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"other.vqf"});
}

// A header past what the batch keeps of one file (16 MiB) is not kept; the menu says so
// before, one box when it is undone, and the other file is still given back.
TEST_F(UndoLastWriteTest, AHeaderTooLargeToKeepIsToldAndTheOthersAreUndone) {
  const std::string huge = VqfBuilder()
                               .Comm(1, 96, 44)
                               .Add("NAME", "Huge")
                               .Add("ALBM", std::string((std::size_t{16} << 20) + 1, 'x'))
                               .Data("stream", 6)
                               .Build();
  WriteVqf("a.vqf", huge);
  WriteVqf("b.vqf", Song("b", 2));
  OpenWindow();
  ClickRow(*form->FileListBox1, 1);
  SelectAllAndWrite("Window");
  const std::string hugeWritten = Bytes("a.vqf");
  ASSERT_NE(hugeWritten, huge);
  EXPECT_EQ(UndoItem(), std::make_pair(QString("Undo last Write (1 of the 2 files written)"), true));

  PressCtrlZ(*form->FileListBox1);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "1 of the files the last Write replaced are left as they are: their headers were too large "
            "to keep for an undo.");
  EXPECT_EQ(boxes[0].icon, MessageIcon::Warning);
  EXPECT_TRUE(Bytes("a.vqf") == hugeWritten);
  EXPECT_TRUE(Bytes("b.vqf") == Song("b", 2));
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
