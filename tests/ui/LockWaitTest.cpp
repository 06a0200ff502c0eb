// The window's Write while another writer has its turn on the folder: the window waits,
// showing the file's name and painting as it stands, and goes on once the turn is free; or,
// when its close button is pressed meanwhile, stops waiting and closes, the file as it was.
#include <pwd.h>
#include <unistd.h>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <string>

#include "io/SafeReplacement.h"
#include "tests/support/HeldTurn.h"
#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::HeldTurn;
using belvane::testing::Names;
using belvane::testing::ReadWholeFile;
using belvane::testing::SampleVqf;

class LockWaitTest : public WindowTest {
 protected:
  // a.vqf selected, with a new title to write.
  void ReadyToWrite() {
    WriteVqf("a.vqf", SampleVqf("Old"));
    OpenWindow();
    ClickRow(*form->FileListBox1, 0);
    form->Edit_Title->setText("New");
  }

  // Presses Write; `whileWaiting` runs on the window's thread once the write waits for
  // `other`, or with false when it has not within ten seconds.
  void WriteWhileHeld(const HeldTurn& other, const std::function<void(bool waiting)>& whileWaiting) {
    const auto givingUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const bool waiting = other.SomeoneWaits();
      if (!waiting && std::chrono::steady_clock::now() < givingUp) return;
      poll.stop();
      whileWaiting(waiting);
    });
    poll.start(10);
    QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  }
};

TEST_F(LockWaitTest, TheWindowWaitsForItsTurnShowingTheNameAndPainting) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  ReadyToWrite();
  // Made after the folder was listed, as another writer would make it.
  const std::string temp = folder.Write(kTemporaryName, "another writer's");
  HeldTurn other(folder.Path());

  bool sawTheWait = false;
  QString shownWhileWaiting;
  bool paintedAsItStands = false;
  WriteWhileHeld(other, [&](bool waiting) {
    sawTheWait = waiting;
    shownWhileWaiting = form->StaticText2->text();
    const QImage onScreen =
        form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    paintedAsItStands = onScreen == form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(ReadWholeFile(temp), "another writer's");
    EXPECT_EQ(ReadWholeFile(folder.File("a.vqf")), SampleVqf("Old"));
    // The other writer is done with the name: it takes its file away, then lets go.
    ::unlink(temp.c_str());
    other.Release();
  });

  EXPECT_TRUE(sawTheWait) << "the window's write did not wait for the other writer";
  EXPECT_EQ(shownWhileWaiting, "a.vqf");
  EXPECT_TRUE(paintedAsItStands) << "the window did not paint while it waited";
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ReadWholeFile(folder.File("a.vqf")), SampleVqf("New"));
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"a.vqf"});
}

// Another writer stopped in its turn (Ctrl+Z) must not keep the window from closing: while a
// file waits, "Exit" stays off, but the close button ends the wait and then the window.
TEST_F(LockWaitTest, TheCloseButtonEndsAWaitForAnotherWriterAndTheWindow) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  ReadyToWrite();
  HeldTurn other(folder.Path());

  bool closeAsked = false;
  bool exitWasOff = false;
  QString shownWhileWaiting;
  WriteWhileHeld(other, [&](bool waiting) {
    if (!waiting) return;
    exitWasOff = !form->ExitButton->isEnabled();
    shownWhileWaiting = form->StaticText2->text();
    closeAsked = true;
    // As the window's close button asks, through the window system.
    form->windowHandle()->close();
  });

  ASSERT_TRUE(closeAsked) << "the window's write did not wait for the other writer";
  EXPECT_TRUE(exitWasOff);
  EXPECT_EQ(shownWhileWaiting, "a.vqf");
  EXPECT_FALSE(form->isVisible()) << "the window did not close";
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ReadWholeFile(folder.File("a.vqf")), SampleVqf("Old"));
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"a.vqf"});
}

// A wait of a second says on the progress bar whom the file waits for: the holder's process
// and its user, here this test's own.
TEST_F(LockWaitTest, AWaitOfASecondNamesTheHoldersProcessAndUserOnTheBar) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  ReadyToWrite();
  HeldTurn other(folder.Path());
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);

  QString tipWhileWaiting;
  WriteWhileHeld(other, [&](bool waiting) {
    const auto givingUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waiting && !form->ProgressBar1->toolTip().contains("waiting") &&
           std::chrono::steady_clock::now() < givingUp)
      QTest::qWait(20);
    tipWhileWaiting = form->ProgressBar1->toolTip();
    other.Release();
  });

  EXPECT_EQ(tipWhileWaiting.toStdString(), "file 1 of 1, waiting for process " + std::to_string(::getpid()) +
                                               " of user " + user->pw_name +
                                               " to finish writing in this folder");
  EXPECT_EQ(form->ProgressBar1->toolTip(), QString());
  EXPECT_EQ(ReadWholeFile(folder.File("a.vqf")), SampleVqf("New"));
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
