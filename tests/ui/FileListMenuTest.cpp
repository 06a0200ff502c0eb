// The file list's menu: opened by the mouse and the keyboard, saying what each item applies
// to; "Refresh" (F5) reading the folder afresh; "All tags…" showing the selected files' every
// tag, "(different)" where they disagree, writing only the ticked rows exactly as
// belvane-cli write does, and keeping the main window's five fields in step.
#include <sys/stat.h>
#include <unistd.h>
#include <QMenu>

#include <cstdio>
#include <functional>

#include "tests/support/RunProcess.h"
#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::ProcessOptions;
using belvane::testing::ReadWholeFile;
using belvane::testing::RunProcess;
using belvane::testing::TempDir;
using belvane::testing::VqfBuilder;

// Positions in kTagTable, also used to find a row of the dialog. If the table's order changes,
// these must change with it, or the tests look at other rows.
constexpr TagIndex kTitle = 0;
constexpr TagIndex kAuthor = 1;
constexpr TagIndex kComment = 3;
constexpr TagIndex kAlbum = 5;
constexpr TagIndex kGenre = 7;

// The author and genre are the same in every song, while title and album are the caller's, so two
// songs give both agreeing and differing rows. There is no comment tag. The same arguments give
// the same bytes, which lets a test compare a whole file with a fresh Song.
std::string Song(const std::string& title, const std::string& album) {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("AUTH", "Same author")
      .Add("ALBM", album)
      .Add("GENR", "Rock")
      .Data("stream", 6)
      .Build();
}

class FileListMenuTest : public WindowTest {
 protected:
  // a.vqf and b.vqf, both selected, a.vqf focused.
  void OpenOnTwoSongs() {
    WriteVqf("a.vqf", Song("First", "Album A"));
    WriteVqf("b.vqf", Song("Second", "Album B"));
    OpenWindow();
    // b.vqf first and a.vqf second, because the row clicked last has the focus.
    ClickRow(*form->FileListBox1, 1);
    ClickRow(*form->FileListBox1, 0, Qt::ControlModifier);
  }
  // Leaves separators out, so an index into the result counts only items with a text.
  std::vector<QString> MenuTexts() const {
    std::vector<QString> shown;
    for (QAction* action : form->FileListMenu()->actions())
      if (!action->isSeparator()) shown.push_back(action->text());
    return shown;
  }
  // Each check of isVisible() needs the menu closed beforehand, or it would pass on the menu
  // opened earlier.
  void CloseMenu() { form->FileListMenu()->hide(); }
  // The cast holds for tags with a one-line field; the comment's field is a CommentMemo and is
  // cast separately. AllTags() must exist, so OpenAllTags() comes first.
  QLineEdit& DialogEdit(TagIndex tag) { return *static_cast<QLineEdit*>(form->AllTags()->Field(tag)); }
};

TEST_F(FileListMenuTest, OpensByMouseMenuKeyAndShiftF10SayingWhatEachItemAppliesTo) {
  OpenOnTwoSongs();
  // The last part of the path: "/tmp/songs" would give "songs".
  const QString folderName = QString::fromStdString(folder.Path()).section(u'/', -1);
  const std::vector<QString> expected{
      QString::fromUtf8("Undo last Write (nothing to undo)"),
      QString::fromUtf8("All tags of the 2 selected files\u2026"),
      QString::fromUtf8("Tags from names\u2026 (2 files)"),
      QString::fromUtf8("Rename from tags\u2026 (2 files)"),
      QString::fromUtf8("Refresh the folder \u201c") + folderName + QString::fromUtf8("\u201d")};
  QListView& list = *form->FileListBox1;
  const auto opened = [&](const char* how, const std::function<void()>& open) {
    open();
    EXPECT_TRUE(form->FileListMenu()->isVisible()) << how;
    EXPECT_EQ(MenuTexts(), expected) << how;
    CloseMenu();
  };
  opened("right click", [&] {
    // Sent to the viewport, with the row's centre in its coordinates and in the screen's, as a
    // right click on row 0 would give. sendEvent returns once the event is handled, so it can live
    // on the stack.
    QContextMenuEvent event(QContextMenuEvent::Mouse, RowRect(list, 0).center(),
                            list.viewport()->mapToGlobal(RowRect(list, 0).center()));
    QApplication::sendEvent(list.viewport(), &event);
  });
  opened("Menu key", [&] { QTest::keyClick(&list, Qt::Key_Menu); });
  opened("Shift+F10", [&] { QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier); });

  // A plain click leaves b.vqf alone selected, so the item names the file instead of giving a
  // count.
  ClickRow(list, 1);
  QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(MenuTexts()[1], QString::fromUtf8("All tags of \u201cb.vqf\u201d\u2026"));
  CloseMenu();
  // Ctrl-click on the only selected row takes it out, which leaves nothing selected.
  ClickRow(list, 1, Qt::ControlModifier);
  QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(MenuTexts()[1], QString::fromUtf8("All tags\u2026 (no file selected)"));
  // This index counts every action, separators included, unlike the one into MenuTexts() above.
  EXPECT_FALSE(form->FileListMenu()->actions()[2]->isEnabled());
  CloseMenu();
}

TEST_F(FileListMenuTest, F5ReadsTheFolderAfreshFromTheListAndFromAnywhereInTheWindow) {
  WriteVqf("a.vqf", Song("First", "A"));
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  // Written after the window has read the folder, so only a fresh reading can bring it into the
  // list.
  WriteVqf("b.vqf", Song("Second", "B"));
  QTest::keyClick(form->FileListBox1, Qt::Key_F5);
  EXPECT_EQ(Texts(*form->FileListBox1), (std::vector<QString>{"a.vqf", "b.vqf"}));
  EXPECT_TRUE(SelectedRows(*form->FileListBox1).empty()) << "a fresh reading selects nothing";
  EXPECT_TRUE(form->Edit_Title->text().isEmpty());

  ::mkdir(folder.File("new folder").c_str(), 0700);
  std::remove(folder.File("a.vqf").c_str());
  // The focus is away from the list here, so the key has to work for the whole window. The changes
  // to find are one file gone and one folder added.
  form->Edit_Author->setFocus();
  QTest::keyClick(form->Edit_Author, Qt::Key_F5);
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"b.vqf"});
  EXPECT_EQ(Texts(*form->DirectoryListBox1).back(), "new folder");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileListMenuTest, RefreshOfAFolderRemovedMeanwhileSaysSoAndKeepsTheList) {
  const std::string inner = folder.File("inner");
  ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
  WriteVqf("inner/a.vqf", Song("First", "A"));
  OpenWindow(inner);
  // rmdir removes only an empty folder, so the file has to go first.
  std::remove(folder.File("inner/a.vqf").c_str());
  ASSERT_EQ(::rmdir(inner.c_str()), 0);
  QTest::keyClick(form->FileListBox1, Qt::Key_F5);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "File not found.");
  // The file no longer exists, but the list stays as last read when the folder cannot be read.
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"a.vqf"});
}

TEST_F(FileListMenuTest, AllTagsShowsTheFocusedFilesTagsAndDifferentWhereTheSelectionDisagrees) {
  OpenOnTwoSongs();
  ASSERT_NE(form->OpenAllTags(), nullptr);
  AllTagsDialog& dialog = *form->AllTags();
  EXPECT_TRUE(dialog.isVisible());
  struct Expected {
    TagIndex tag;
    const char* text;
    bool different;
  };
  // The songs differ in title ("First", "Second") and album ("Album A", "Album B") and agree in
  // author and genre, which gives two rows of each kind.
  for (const Expected& row : {Expected{kTitle, "", true}, Expected{kAuthor, "Same author", false},
                              Expected{kAlbum, "", true}, Expected{kGenre, "Rock", false}}) {
    EXPECT_EQ(DialogEdit(row.tag).text(), row.text) << kTagTable[row.tag].Key;
    // "(different)" is a placeholder and the text itself stays empty, so the word cannot be
    // mistaken for a tag's value.
    EXPECT_EQ(DialogEdit(row.tag).placeholderText(), row.different ? "(different)" : "")
        << kTagTable[row.tag].Key;
    // A row that differs has no common value to write, so its box cannot be ticked as it stands.
    EXPECT_EQ(dialog.ChangeBox(row.tag)->isEnabled(), !row.different) << kTagTable[row.tag].Key;
    EXPECT_FALSE(dialog.ChangeBox(row.tag)->isChecked()) << kTagTable[row.tag].Key;
  }
  EXPECT_FALSE(dialog.WriteButton()->isEnabled()) << "nothing is ticked";
  dialog.reject();
}

// Only the ticked rows reach the files, and they reach them as the companion writes them.
TEST_F(FileListMenuTest, AllTagsWritesTheTickedRowsAsTheCompanionDoes) {
  OpenOnTwoSongs();
  // Copies taken before the dialog writes, so that both writers start from the same bytes.
  TempDir byCompanion;
  for (const char* name : {"a.vqf", "b.vqf"}) byCompanion.Write(name, ReadWholeFile(folder.File(name)));
  ASSERT_NE(form->OpenAllTags(), nullptr);
  AllTagsDialog& dialog = *form->AllTags();
  QTest::keyClicks(&DialogEdit(kAlbum), "One album");
  EXPECT_TRUE(dialog.ChangeBox(kAlbum)->isChecked()) << "editing a text ticks its row";
  dialog.RemoveBox(kGenre)->click();
  // Typed, then untouched: the author is left as it is.
  QTest::keyClicks(&DialogEdit(kAuthor), " too");
  // Typing has ticked the row, so this click unticks it. The companion's arguments below have no
  // author either.
  dialog.ChangeBox(kAuthor)->click();
  auto* comment = static_cast<CommentMemo*>(dialog.Field(kComment));
  comment->setFocus();
  // Return between the two words makes the line break that the companion gets as "\n" in its
  // argument.
  QTest::keyClicks(comment, "one");
  QTest::keyClick(comment, Qt::Key_Return);
  QTest::keyClicks(comment, "two");
  dialog.WriteButton()->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->BatchRunning());
  EXPECT_TRUE(boxes.empty());

  ProcessOptions options;
  // The companion runs in the folder of copies, so the plain file names below mean those and not
  // the window's files.
  options.cwd = byCompanion.Path();
  const auto companion = RunProcess(
      BELVANE_CLI_PATH,
      {"write", "-q", "--album=One album", "--drop=genre", "--comment=one\ntwo", "a.vqf", "b.vqf"}, options);
  ASSERT_EQ(companion.exitCode, 0) << companion.err;
  // Whole files are compared, so a difference in the order of tags, in sizes or in the stream
  // would show as well as one in the text.
  for (const char* name : {"a.vqf", "b.vqf"})
    EXPECT_TRUE(ReadWholeFile(folder.File(name)) == ReadWholeFile(byCompanion.File(name))) << name;
  // The title row was "(different)" and not ticked, so a.vqf keeps its own title.
  EXPECT_EQ(form->Edit_Title->text(), "First") << "the focused file is shown again as written";
  EXPECT_EQ(form->Memo_Comment->toPlainText(), "one\ntwo");
}

// In step: the dialog starts from what the main window's fields show, edited or not, and
// what is typed into one of the five in the dialog shows in the main window at once; Cancel
// gives the main window back what it showed.
TEST_F(FileListMenuTest, TheFiveTagsStayInStepWithTheMainWindow) {
  OpenOnTwoSongs();
  // Not written to any file: the dialog has to take this text from the window, since both files
  // say "Same author".
  form->Edit_Author->setText("Typed in the window");
  ASSERT_NE(form->OpenAllTags(), nullptr);
  AllTagsDialog& dialog = *form->AllTags();
  EXPECT_EQ(DialogEdit(kAuthor).text(), "Typed in the window");
  EXPECT_EQ(DialogEdit(kTitle).placeholderText(), "(different)");
  QTest::keyClicks(&DialogEdit(kTitle), "Both");
  EXPECT_EQ(form->Edit_Title->text(), "Both");
  // Cleared first, because the row already holds the window's text and typing would add to it.
  DialogEdit(kAuthor).clear();
  QTest::keyClicks(&DialogEdit(kAuthor), "Dialog");
  EXPECT_EQ(form->Edit_Author->text(), "Dialog");
  // Cancel goes back to what the window showed when the dialog opened, which includes the
  // unwritten author, and not to what the files hold.
  dialog.reject();
  EXPECT_EQ(form->Edit_Title->text(), "First");
  EXPECT_EQ(form->Edit_Author->text(), "Typed in the window");
  EXPECT_TRUE(ReadWholeFile(folder.File("b.vqf")) == Song("Second", "Album B")) << "Cancel writes nothing";
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
