// The file list's selection and the inspection it runs: only the focused, selected entry is
// shown, an error is shown once per event, and what was read before it stays on show. A name
// cut at the list's edge shows whole in its tooltip.
#include <sys/stat.h>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cstdio>

#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::SampleVqf;
using belvane::testing::VqfBuilder;

class FileListTest : public WindowTest {
 protected:
  // Four files whose titles are their letters.
  void OpenOnFourFiles() {
    // The files are written before OpenWindow so that they are there when the window reads the
    // folder. Sorted by name they take rows 0 to 3, so a title tells which row was inspected: row
    // 1 gives "B".
    for (const char* letter : {"A", "B", "C", "D"}) WriteVqf(std::string(letter) + ".vqf", SampleVqf(letter));
    OpenWindow();
    list = form->FileListBox1;
  }
  QString ShownTitle() const { return form->Edit_Title->text(); }

  FileListBox* list = nullptr;
};

// The plain click on row 2 drops rows 1 and 3 and becomes the anchor, so the Shift-click on row 0
// selects 0 to 2. The title is then "A", the entry clicked, not the anchor's "C".
TEST_F(FileListTest, ClickCtrlClickAndShiftClickSelectTheExtendedWay) {
  OpenOnFourFiles();
  ClickRow(*list, 1);
  EXPECT_EQ(SelectedRows(*list), std::vector<int>{1});
  EXPECT_EQ(ShownTitle(), "B");
  ClickRow(*list, 3, Qt::ControlModifier);
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{1, 3}));
  EXPECT_EQ(ShownTitle(), "D");
  ClickRow(*list, 2);
  EXPECT_EQ(SelectedRows(*list), std::vector<int>{2});
  ClickRow(*list, 0, Qt::ShiftModifier);
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ShownTitle(), "A");
  EXPECT_EQ(list->SelectedNames(), (std::vector<std::string>{"A.vqf", "B.vqf", "C.vqf"}));
}

// Down moves the selection to row 1. Shift+Down keeps row 1 as the anchor and moves the focus to
// row 2, so both are selected while "C" is shown.
TEST_F(FileListTest, KeyboardMovesInspectTheFocusedEntry) {
  OpenOnFourFiles();
  ClickRow(*list, 0);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(ShownTitle(), "B");
  QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{1, 2}));
  EXPECT_EQ(ShownTitle(), "C");
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(ShownTitle(), "A");
}

TEST_F(FileListTest, RemovingTheFocusedEntryFromTheSelectionEmptiesTheDisplayAndResetsTheSelector) {
  OpenOnFourFiles();
  ClickRow(*list, 0);
  ClickRow(*list, 2, Qt::ControlModifier);
  form->ComboBox1->setCurrentIndex(3);
  ClickRow(*list, 1, Qt::ControlModifier);
  EXPECT_EQ(form->ComboBox1->currentIndex(), 3) << "a file was found: the choice stays";
  // The second Ctrl-click takes row 1 out of the selection but leaves the focus on it. Rows 0 and
  // 2 are still selected, yet neither is shown in its place, and the selector goes from 3 back to
  // 0.
  ClickRow(*list, 1, Qt::ControlModifier);
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{0, 2}));
  EXPECT_TRUE(ShownTitle().isEmpty());
  EXPECT_TRUE(form->StaticText3->text().isEmpty());
  EXPECT_FALSE(form->CheckBox_Perm->isChecked());
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
}

TEST_F(FileListTest, SelectAllSelectsEveryEntryWithoutInspecting) {
  OpenOnFourFiles();
  ClickRow(*list, 1);
  // The typed text is a probe: inspecting any entry would replace it with that file's letter, so
  // it survives only if Button1 inspects nothing.
  form->Edit_Title->setText("typed");
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ShownTitle(), "typed");
}

TEST_F(FileListTest, SelectAllOnAnEmptyListDoesNothing) {
  OpenWindow();
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_EQ(form->FileListBox1->count(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileListTest, ShowsEveryFieldOfTheFocusedFile) {
  // The length 12 keeps the NUL and what follows it in the name; from the bare literal the string
  // would end after "Title". The lone byte \xe9 is Latin-1, not UTF-8.
  WriteVqf("song.vqf", VqfBuilder()
                           .Comm(1, 96, 44)
                           .Add("NAME", std::string("Title\0hidden", 12))
                           .Add("AUTH", "Auth\xe9r")
                           .Add("(c) ", "(c) 1999")
                           .Add("COMT", "one\ntwo\rthree\r\nfour")
                           .Add("FILE", "")
                           .Data("stream", 6)
                           .HeaderPointsAt(2)
                           .Build());
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  EXPECT_EQ(form->Edit_Title->text(), "Title");
  EXPECT_EQ(form->Edit_Author->text(), QString::fromUtf8("Auth\u00e9r"));
  EXPECT_EQ(form->Edit_Copyright->text(), "(c) 1999");
  EXPECT_EQ(form->Memo_Comment->toPlainText(), "one\ntwo\nthree\nfour");
  // Each of \n, \r and \r\n ends one line, so three breaks make four blocks; a \r\n taken as two
  // would make five.
  EXPECT_EQ(form->Memo_Comment->document()->blockCount(), 4);
  EXPECT_TRUE(form->Edit_File->text().isEmpty());
  EXPECT_TRUE(form->CheckBox_Perm->isChecked());
  EXPECT_FALSE(form->CheckBox_Perm->isEnabled());
  EXPECT_EQ(form->StaticText1->text(), "AUTH");
  EXPECT_EQ(form->StaticText3->text(), "Stereo (2) ");
  // The 96 given to Comm is shown per channel: 96 / 2 = 48.
  EXPECT_EQ(form->StaticText4->text(), "48 ");
  EXPECT_EQ(form->StaticText5->text(), "44 ");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileListTest, AnErrorIsShownOnceWithTheFieldsReadBeforeIt) {
  WriteVqf("a.vqf", SampleVqf("Good"));
  // With no Data call the file ends right after its chunks, so the read runs off the end once Comm
  // and NAME have been taken in.
  WriteVqf("b.vqf", VqfBuilder().Comm(1, 96, 44).Add("NAME", "Partial").Build());
  OpenWindow();
  ClickRow(*form->FileListBox1, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Belvane 0.04");
  EXPECT_EQ(boxes[0].text, "Read beyond end of file.");
  EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
  EXPECT_EQ(form->Edit_Title->text(), "Partial");
  EXPECT_EQ(form->StaticText3->text(), "Stereo (2) ");
  EXPECT_TRUE(form->StaticText1->text().isEmpty());

  // The good file adds no box, and coming back to b.vqf by keyboard adds exactly one: a repeated
  // inspection reports its error again.
  ClickRow(*form->FileListBox1, 0);
  EXPECT_EQ(boxes.size(), 1u);
  QTest::keyClick(form->FileListBox1, Qt::Key_Down);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(FileListTest, AFileRemovedSinceTheListWasReadIsNotFound) {
  const std::string path = WriteVqf("gone.vqf", SampleVqf());
  OpenWindow();
  // Removed only after the window has read the folder, so the entry is still listed and the
  // failure comes when the click inspects it.
  std::remove(path.c_str());
  ClickRow(*form->FileListBox1, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "File not found.");
}

TEST_F(FileListTest, ANameThatIsNotUtf8IsListedReadablyAndInspectedByItsBytes) {
  // A lone byte 0xE9 is not valid UTF-8, so the row shows it as the four characters \xE9. NameAt
  // must still give the raw byte, since the shown text is not the name of the file on disk.
  const std::string name = "caf\xe9.vqf";
  WriteVqf(name, SampleVqf("Latin"));
  OpenWindow();
  ASSERT_EQ(form->FileListBox1->count(), 1);
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"caf\\xE9.vqf"});
  EXPECT_EQ(form->FileListBox1->NameAt(0), name);
  ClickRow(*form->FileListBox1, 0);
  EXPECT_EQ(form->Edit_Title->text(), "Latin");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileListTest, ALongTextShowsItsBeginning) {
  const std::string title = "Beginning " + std::string(300, 'x') + " end";
  WriteVqf("long.vqf", VqfBuilder().Add("NAME", title).Add("FILE", title).Data("stream", 6).Build());
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  for (QLineEdit* edit : {form->Edit_Title, form->Edit_File}) {
    ASSERT_EQ(edit->text().toStdString(), title);
    // QLineEdit::setText leaves the cursor at the end, which would bring the tail of these 314
    // characters (10 + 300 + 4) into view; position 0 shows the beginning.
    EXPECT_EQ(edit->cursorPosition(), 0) << edit->objectName().toStdString();
  }
}

TEST_F(FileListTest, SortsNamesAsAPersonReadsThemAndKeepsTheirBytes) {
  // The umlaut stands in a literal of its own because a hex escape takes in all hex digits after
  // it, and the "be" of "ber" would count as such.
  for (const char* name : {"zebra.vqf",
                           "\xc3\xbc"
                           "ber.vqf",
                           "Ulm.vqf", "apple.vqf", "Apple.vqf", "caf\xe9.vqf", "Bach.vqf"})
    WriteVqf(name, SampleVqf());
  OpenWindow();
  // Byte order would put the capitals first and the umlaut, byte 0xC3, last. Here case only breaks
  // a tie, as between the two apples, and the umlaut counts as a u, so its "b" comes before the
  // "l" of Ulm.
  EXPECT_EQ(Texts(*form->FileListBox1),
            (std::vector<QString>{"Apple.vqf", "apple.vqf", "Bach.vqf", "caf\\xE9.vqf",
                                  QString::fromUtf8("\u00fcber.vqf"), "Ulm.vqf", "zebra.vqf"}));
  EXPECT_EQ(form->FileListBox1->NameAt(3), "caf\xe9.vqf");
  EXPECT_EQ(form->FileListBox1->NameAt(4),
            "\xc3\xbc"
            "ber.vqf");
}

TEST_F(FileListTest, ListsMatchingFilesOnlyInAlphabeticalOrder) {
  // The case of the extension does not matter. The dot file is left out, and so is dir.vqf, made
  // below, whose name matches but which is a folder.
  for (const char* name : {"b.vqf", "A.VQF", "c.Vqf", ".hidden.vqf", "notes.txt", "vqf", "d.vqf.bak"})
    WriteVqf(name, SampleVqf());
  ::mkdir(folder.File("dir.vqf").c_str(), 0700);
  const std::string readOnly = WriteVqf("e.vqf", SampleVqf());
  ::chmod(readOnly.c_str(), 0444);
  OpenWindow();
  EXPECT_EQ(Texts(*form->FileListBox1), (std::vector<QString>{"A.VQF", "b.vqf", "c.Vqf", "e.vqf"}));
}

// Names alike up to where the list cuts them are told apart by their tooltips; a name the list
// shows whole has none, and hovering it takes the last one away.
TEST_F(FileListTest, ANameCutAtTheEdgeShowsWholeInItsTooltipAndOneThatFitsHasNone) {
  const std::string longNames[] = {
      "Artist \u2013 Album of the year \u2013 01 The first song of the record.vqf",
      "Artist \u2013 Album of the year \u2013 02 The second song of the record.vqf",
      "Artist \u2013 Album of the year \u2013 03 The third song of the record.vqf",
  };
  for (const std::string& name : longNames) WriteVqf(name, SampleVqf());
  WriteVqf("a.vqf", SampleVqf());
  OpenWindow();
  list = form->FileListBox1;
  const std::vector<QString> shown = Texts(*list);
  // Sends the tooltip event straight to the viewport, so no pointer has to rest on the row first.
  // The name must be among those in shown, or the row would be one past the last.
  const auto hover = [&](const std::string& name) {
    const auto row = std::find(shown.begin(), shown.end(), QString::fromStdString(name)) - shown.begin();
    const QPoint at = RowRect(*list, static_cast<int>(row)).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
  };
  hover("a.vqf");
  EXPECT_FALSE(QToolTip::isVisible())
      << "a name shown whole got the tooltip " << QToolTip::text().toStdString();
  for (const std::string& name : longNames) {
    hover(name);
    EXPECT_TRUE(QToolTip::isVisible()) << name;
    EXPECT_EQ(QToolTip::text().toStdString(), name);
  }
  hover("a.vqf");
  // A tooltip let go of fades out over a moment.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
      << "a name shown whole kept the tooltip of the one before";
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
