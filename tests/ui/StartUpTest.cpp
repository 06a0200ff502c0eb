// The window as it opens, its "Change" boxes and keyboard order, on a 96 ppi screen.
#include <QFontInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/ui/WindowFixture.h"
#include "ui/DirectoryScan.h"
#include "ui/MountTable.h"

namespace belvane::ui::testing {
namespace {

using StartUpTest = WindowTest;

// Checks the window right after it opens and the behaviour that needs no file to be edited: the
// start folder and its fallbacks, the boxes and colours, the tab order, the keys and the scaled
// sizes. Each test opens its own window, since there is no shared set-up, and writes any files it
// needs beforehand so that the first listing finds them. Field colours are compared with the
// application's palette and not with fixed values, so the checks hold under any colour scheme. The
// sizes do depend on the resolution, which main fixes before the tests run.
QColor BaseOf(const QWidget& field) { return field.palette().color(QPalette::Base); }
QColor SystemColor(QPalette::ColorRole role) { return QApplication::palette().color(role); }

TEST_F(StartUpTest, OpensOnTheFolderWithNothingSelectedAndTheDisplayEmpty) {
  WriteVqf("b.vqf", belvane::testing::SampleVqf("B"));
  // Written second but listed first, so the list does not follow the order of creation, and the
  // upper-case ending shows that the filter ignores case.
  WriteVqf("A.VQF", belvane::testing::SampleVqf("A"));
  OpenWindow();
  EXPECT_EQ(form->windowTitle(), "Belvane 0.04");
  EXPECT_EQ(form->FileListBox1->Directory(), form->DirectoryListBox1->Directory());
  EXPECT_EQ(Texts(*form->FileListBox1), (std::vector<QString>{"A.VQF", "b.vqf"}));
  EXPECT_TRUE(SelectedRows(*form->FileListBox1).empty());
  EXPECT_EQ(QApplication::focusWidget(), form->DirectoryListBox1);
  for (QLineEdit* edit : {form->Edit_Title, form->Edit_Author, form->Edit_Copyright, form->Edit_File})
    EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(form->Memo_Comment->toPlainText().isEmpty());
  EXPECT_TRUE(form->StaticText1->text().isEmpty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StartUpTest, StartedInARemovedFolderOpensOnTheNearestFolderAboveIt) {
  WriteVqf("here.vqf", belvane::testing::SampleVqf());
  // Neither gone nor deeper exists. The window has to climb two levels to reach a real folder, yet
  // it reports the failure once.
  OpenWindow(folder.File("gone/deeper"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid filename.");
  const std::string nearest = CanonicalDirectory(folder.Path());
  EXPECT_EQ(form->DirectoryListBox1->Directory(), nearest);
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"here.vqf"});
  EXPECT_EQ(form->DriveComboBox1->currentText().toStdString(),
            MountPointOf(form->DriveComboBox1->Volumes(), nearest));
}

TEST_F(StartUpTest, AWorkingFolderRemovedBeforeStartOpensOnTheFolderAboveIt) {
  const std::string gone = folder.File("gone");
  ::mkdir(gone.c_str(), 0700);
  // The working directory belongs to the whole process, so it is noted here and put back below for
  // the tests that follow.
  const std::string before = WorkingDirectory();
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ::rmdir(gone.c_str());
  // Made directly, with no folder given, so that the window starts from the process's working
  // directory, which by now has been removed.
  form = std::make_unique<TForm1>(*application);
  form->show();
  // Put back only after the window has opened, and ahead of the ASSERT below, which would leave
  // the test early when it fails.
  ASSERT_EQ(::chdir(before.c_str()), 0);
  ASSERT_EQ(boxes.size(), 1u);
  // Only the folder itself is gone and its parent still exists, hence another message than for
  // gone/deeper above.
  EXPECT_EQ(boxes[0].text, "File not found.");
  EXPECT_EQ(form->DirectoryListBox1->Directory(), CanonicalDirectory(folder.Path()));
  // A combo box with nothing chosen has index -1, so this asks only that some drive is shown.
  EXPECT_GE(form->DriveComboBox1->currentIndex(), 0);
}

TEST_F(StartUpTest, ChangeBoxesSelectorAndColoursStartAsDesigned) {
  OpenWindow();
  for (QCheckBox* box :
       {form->CheckBox_Title, form->CheckBox_Author, form->CheckBox_Copyright, form->CheckBox_Comment})
    EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
  EXPECT_FALSE(form->CheckBox_File->isChecked());
  EXPECT_FALSE(form->CheckBox_Perm->isChecked());
  EXPECT_FALSE(form->CheckBox_Perm->isEnabled());
  EXPECT_EQ(BaseOf(*form->Edit_Title), SystemColor(QPalette::Base));
  EXPECT_EQ(BaseOf(*form->Memo_Comment), SystemColor(QPalette::Base));
  // The grey goes with the unticked box: CheckBox_File is the one field's box here that starts
  // off.
  EXPECT_EQ(BaseOf(*form->Edit_File), SystemColor(QPalette::Button));
  // Stops the test on a wrong count, so the loop compares exactly the seven entries. Their order
  // matters, because the choice is set by index elsewhere, as with 4 for (c).
  ASSERT_EQ(form->ComboBox1->count(), 7);
  const QStringList entries{"(default)", "COMM", "NAME", "AUTH", "(c)", "COMT", "DATA"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(form->ComboBox1->itemText(i), entries[i]);
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  EXPECT_FALSE(form->ComboBox1->isEditable());
  EXPECT_EQ(form->ProgressBar1->minimum(), 0);
  EXPECT_EQ(form->ProgressBar1->maximum(), 100);
}

TEST_F(StartUpTest, UncheckingChangeGreysTheFieldButLeavesItEditable) {
  OpenWindow();
  const struct {
    QCheckBox* box;
    QWidget* field;
  } pairs[] = {{form->CheckBox_Title, form->Edit_Title},
               {form->CheckBox_Author, form->Edit_Author},
               {form->CheckBox_Copyright, form->Edit_Copyright},
               {form->CheckBox_Comment, form->Memo_Comment},
               {form->CheckBox_File, form->Edit_File}};
  for (const auto& pair : pairs) {
    const bool wasChecked = pair.box->isChecked();
    // Aims at the tick square by the left edge. The default is the middle of the widget, which can
    // lie beyond the text, where a check box takes no click.
    QTest::mouseClick(pair.box, Qt::LeftButton, {}, QPoint(5, pair.box->height() / 2));
    EXPECT_NE(pair.box->isChecked(), wasChecked);
    // Covers both directions: the first four boxes go from ticked to grey, while CheckBox_File
    // goes from grey to the normal colour.
    EXPECT_EQ(BaseOf(*pair.field), SystemColor(pair.box->isChecked() ? QPalette::Base : QPalette::Button))
        << pair.box->objectName().toStdString();
    // Four of the five fields are grey at this point and must still take typing; the colour is a
    // hint, not a lock.
    pair.field->setFocus();
    QTest::keyClicks(pair.field, "x");
    // The comment field is not a QLineEdit, so it must be told apart before the cast, which is
    // valid for the other four only.
    const QString text = pair.field == form->Memo_Comment ? form->Memo_Comment->toPlainText()
                                                          : static_cast<QLineEdit*>(pair.field)->text();
    EXPECT_EQ(text, "x") << pair.box->objectName().toStdString();
  }
}

TEST_F(StartUpTest, PermissionToSaveFollowsTheFileNameChangeBoxAndKeepsItsState) {
  OpenWindow();
  // Sent while the box is disabled, so it must change nothing.
  QTest::mouseClick(form->CheckBox_Perm, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_FALSE(form->CheckBox_Perm->isChecked());
  form->CheckBox_File->click();
  EXPECT_TRUE(form->CheckBox_Perm->isEnabled());
  QTest::mouseClick(form->CheckBox_Perm, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(form->CheckBox_Perm->isChecked());
  // Turning the file name change off disables the permission box but must not clear its tick,
  // which is there again when the box is enabled.
  form->CheckBox_File->click();
  EXPECT_FALSE(form->CheckBox_Perm->isEnabled());
  EXPECT_TRUE(form->CheckBox_Perm->isChecked());
}

// Notes the focused widget before each Tab, so the first name is the starting list and the result
// has exactly `steps` names; where the last Tab leads is not noted. The focus is looked up anew
// each round, which needs a shown window holding the focus.
std::vector<QString> TabWalk(TForm1& form, int steps) {
  std::vector<QString> names;
  form.DirectoryListBox1->setFocus();
  for (int i = 0; i < steps; ++i) {
    names.push_back(QApplication::focusWidget()->objectName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  return names;
}

TEST_F(StartUpTest, TabFollowsTheDesignedOrderAndSkipsADisabledPermission) {
  OpenWindow();
  const std::vector<QString> withoutPermission{
      "DirectoryListBox1", "FileListBox1",       "DriveComboBox1",   "Button1",     "Edit_Title",
      "Edit_Author",       "Edit_Copyright",     "Edit_File",        "ComboBox1",   "CheckBox_Title",
      "CheckBox_Author",   "CheckBox_Copyright", "CheckBox_File",    "WriteButton", "ExitButton",
      "CheckBox_Comment",  "Memo_Comment",       "DirectoryListBox1"};
  // There are 17 stops, so the 18th name shows the walk coming back to its start.
  EXPECT_EQ(TabWalk(*form, 18), withoutPermission);
  form->CheckBox_File->click();
  const std::vector<QString> withPermission{"DirectoryListBox1", "FileListBox1",  "DriveComboBox1",
                                            "Button1",           "Edit_Title",    "Edit_Author",
                                            "Edit_Copyright",    "CheckBox_Perm", "Edit_File"};
  // Nine steps are enough to pass the permission box, which now sits between Edit_Copyright and
  // Edit_File.
  EXPECT_EQ(TabWalk(*form, 9), withPermission);
}

TEST_F(StartUpTest, EnterPressesOnlyTheFocusedButtonAndEscapeNone) {
  WriteVqf("a.vqf", belvane::testing::SampleVqf());
  OpenWindow();
  form->FileListBox1->setFocus();
  QTest::keyClick(form->FileListBox1, Qt::Key_Escape);
  // Return in the list must not press a button elsewhere: Button1 would select the file, as the
  // next step shows, and ExitButton would close the window.
  QTest::keyClick(form->FileListBox1, Qt::Key_Return);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(SelectedRows(*form->FileListBox1).empty());
  form->Button1->setFocus();
  QTest::keyClick(form->Button1, Qt::Key_Return);
  EXPECT_EQ(SelectedRows(*form->FileListBox1), std::vector<int>{0});
  form->ExitButton->setFocus();
  QTest::keyClick(form->ExitButton, Qt::Key_Escape);
  EXPECT_TRUE(form->isVisible());
  // Comes last because it closes the window.
  QTest::keyClick(form->ExitButton, Qt::Key_Return);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(StartUpTest, MemoWrapsScrollsVerticallyAndTabLeavesIt) {
  OpenWindow();
  form->Memo_Comment->setFocus();
  QTest::keyClicks(form->Memo_Comment, "one");
  QTest::keyClick(form->Memo_Comment, Qt::Key_Return);
  QTest::keyClicks(form->Memo_Comment, "two");
  QTest::keyClick(form->Memo_Comment, Qt::Key_Tab);
  // No tab character in the text: the key moved the focus on instead, round to the first control,
  // as the memo ends the tab order.
  EXPECT_EQ(form->Memo_Comment->toPlainText(), "one\ntwo");
  EXPECT_EQ(QApplication::focusWidget(), form->DirectoryListBox1);
  EXPECT_EQ(form->Memo_Comment->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(form->Memo_Comment->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_NE(form->Memo_Comment->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(StartUpTest, ScalesTheDesignToA96PpiScreen) {
  OpenWindow();
  // Stops the test at any other resolution, where the exact sizes below would not apply.
  ASSERT_EQ(form->logicalDpiY(), 96);
  EXPECT_EQ(form->size(), QSize(418, 438));
  EXPECT_EQ(form->FileListBox1->geometry(), QRect(211, 6, 193, 131));
  EXPECT_DOUBLE_EQ(form->font().pointSizeF(), 7.8);
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) {
  // Set before the application starts, as Qt takes the font resolution from it then. It replaces
  // any value already there.
  qputenv("QT_FONT_DPI", "96");
  return belvane::ui::testing::RunWindowTests(argc, argv);
}
