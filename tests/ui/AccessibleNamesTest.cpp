// What a screen reader is told of each control: a name from its caption, never its value or
// a bare "Change", the right role, and for the progress bar which file of how many it writes
// and which process it waits for while another writer has the folder's turn.
#include <pwd.h>
#include <sys/stat.h>
#include <QAccessible>
#include <QTimer>

#include <chrono>

#include "tests/support/HeldTurn.h"
#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::ReadWholeFile;
using belvane::testing::SampleVqf;
using belvane::testing::StoppedHolder;

struct Named {
  const char* control;
  const char* name;
  QAccessible::Role role;
};

constexpr Named kNames[] = {
    {"DirectoryListBox1", "Folders", QAccessible::List},
    {"FileListBox1", "Files", QAccessible::List},
    {"DriveComboBox1", "Drive", QAccessible::ComboBox},
    {"Button1", "Select all", QAccessible::Button},
    {"Edit_Title", "Title", QAccessible::EditableText},
    {"CheckBox_Title", "Change title", QAccessible::CheckBox},
    {"Edit_Author", "Author", QAccessible::EditableText},
    {"CheckBox_Author", "Change author", QAccessible::CheckBox},
    {"Edit_Copyright", "Copyright", QAccessible::EditableText},
    {"CheckBox_Copyright", "Change copyright", QAccessible::CheckBox},
    {"Memo_Comment", "Comment", QAccessible::EditableText},
    {"CheckBox_Comment", "Change comment", QAccessible::CheckBox},
    {"CheckBox_Perm", "Permission to save", QAccessible::CheckBox},
    {"Edit_File", "Filename", QAccessible::EditableText},
    {"CheckBox_File", "Change file name", QAccessible::CheckBox},
    {"ComboBox1", "Header pointer", QAccessible::ComboBox},
    {"StaticText1", "Header pointer found", QAccessible::StaticText},
    {"StaticText2", "File being written", QAccessible::StaticText},
    {"StaticText3", "Channels", QAccessible::StaticText},
    {"StaticText4", "Bit rate per channel", QAccessible::StaticText},
    {"StaticText5", "Sampling rate", QAccessible::StaticText},
    {"ProgressBar1", "Progress of the write", QAccessible::ProgressBar},
    {"WriteButton", "Write", QAccessible::Button},
    {"ExitButton", "Exit", QAccessible::Button},
};

class AccessibleNamesTest : public WindowTest {
 protected:
  QAccessibleInterface& Accessible(const char* control) {
    auto* widget = form->findChild<QWidget*>(QString::fromLatin1(control));
    EXPECT_NE(widget, nullptr) << control;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(accessible, nullptr) << control;
    return *accessible;
  }
};

TEST_F(AccessibleNamesTest, EveryControlIsNamedByItsCaptionWithItsRole) {
  WriteVqf("a.vqf", SampleVqf("A title"));
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  for (const Named& named : kNames) {
    QAccessibleInterface& accessible = Accessible(named.control);
    EXPECT_EQ(accessible.text(QAccessible::Name), named.name) << named.control;
    EXPECT_EQ(accessible.role(), named.role) << named.control;
  }
  // The labels lead to their fields, and say what they always said.
  EXPECT_EQ(form->Label1->buddy(), form->Edit_Title);
  EXPECT_EQ(form->Label5->buddy(), form->ComboBox1);
  EXPECT_EQ(form->Label1->text(), "Title:");
  EXPECT_EQ(Accessible("ComboBox1").text(QAccessible::Value), "(default)");
}

TEST_F(AccessibleNamesTest, TheProgressBarSaysWhichFileOfHowManyItWrites) {
  WriteVqf("a.vqf", SampleVqf("A"));
  const std::string locked = WriteVqf("b.vqf", SampleVqf("B"));
  ::chmod(locked.c_str(), 0444);
  OpenWindow();
  form->Button1Click();
  QString described;
  QString tip;
  // b.vqf has no write bit: its error box shows while the batch is on it.
  recorder->OnShow = [&] {
    described = Accessible("ProgressBar1").text(QAccessible::Description);
    tip = form->ProgressBar1->toolTip();
  };
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(described, "file 2 of 2");
  EXPECT_EQ(tip, "file 2 of 2");
  EXPECT_TRUE(Accessible("ProgressBar1").text(QAccessible::Description).isEmpty()) << "the batch is over";
}

// Another writer stopped in its turn, as Ctrl+Z leaves it: a second into the wait the bar says
// which process of which user holds the folder, and once that one goes on, the write ends as usual.
TEST_F(AccessibleNamesTest, TheProgressBarNamesTheProcessAWriteWaitsFor) {
  if (!belvane::testing::HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see who holds a lock";
  WriteVqf("a.vqf", SampleVqf("Old"));
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  form->Edit_Title->setText("New");
  StoppedHolder other(folder.Path());
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const QString waiting =
      QStringLiteral("file 1 of 1, waiting for process %1 of user %2 to finish writing in this folder")
          .arg(other.Pid())
          .arg(QString::fromUtf8(user->pw_name));
  QString described;
  QString tip;
  QTimer poll;
  const auto givingUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    described = Accessible("ProgressBar1").text(QAccessible::Description);
    if (described != waiting && std::chrono::steady_clock::now() < givingUp) return;
    poll.stop();
    tip = form->ProgressBar1->toolTip();
    other.Resume();
  });
  poll.start(10);
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  EXPECT_EQ(described, waiting);
  EXPECT_EQ(tip, waiting);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ReadWholeFile(folder.File("a.vqf")), SampleVqf("New"));
  EXPECT_TRUE(Accessible("ProgressBar1").text(QAccessible::Description).isEmpty()) << "the batch is over";
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
