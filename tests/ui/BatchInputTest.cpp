// The window during a batch: it paints throughout, also under and after an error box, takes
// no input and carries none out afterwards; a double-click on "Write" writes once.
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <functional>

#include "io/Paths.h"
#include "tests/support/LargeFiles.h"
#include "tests/ui/WindowFixture.h"
#include "vqf/HeaderSummary.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::SampleVqf;
using belvane::testing::VqfBuilder;

// The real file system, with a hook that runs on the worker before a file is opened for
// writing: the batch waits there, as a writer waiting for another would.
class WaitingFileSystem final : public FileSystem {
 public:
  DiskFilePtr OpenReadOnly(const Place& path) override { return real_.OpenReadOnly(path); }
  DiskFilePtr OpenReadWrite(const Place& path) override {
    // Recorded before the hook and the real opening, so a name is in the list even when the file
    // then cannot be opened.
    Written.push_back(NameOf(path));
    // An empty std::function throws when called, and the tests that leave the hook unset still
    // write files.
    if (BeforeWriting) BeforeWriting(NameOf(path));
    return real_.OpenReadWrite(path);
  }
  DiskFilePtr CreateNew(const Place& path) override { return real_.CreateNew(path); }
  void Delete(const Place& path) override { real_.Delete(path); }
  void Rename(const Place& from, const Place& to) override { real_.Rename(from, to); }
  void RenameNoReplace(const Place& from, const Place& to) override { real_.RenameNoReplace(from, to); }
  void Link(const Place& from, const Place& to) override { real_.Link(from, to); }
  RenameSafety RenameSafetyIn(const Place& directory) override { return real_.RenameSafetyIn(directory); }
  void SyncDirectory(const Place& directory) override { real_.SyncDirectory(directory); }
  std::string Resolve(const std::string& path) override { return real_.Resolve(path); }
  std::optional<FileStatus> LinkStatus(const Place& path) override { return real_.LinkStatus(path); }
  DiskFilePtr OpenOrCreate(const Place& path) override { return real_.OpenOrCreate(path); }
  std::vector<std::string> Names(const Place& directory) override { return real_.Names(directory); }
  DiskFilePtr OpenFolder(const Place& directory) override { return real_.OpenFolder(directory); }
  std::vector<ListedEntry> List(const Place& directory) override { return real_.List(directory); }

  // Set on the window's thread before the batch starts, called on the worker. It must reach the
  // widgets through OnWindowThread, not directly.
  std::function<void(const std::string& name)> BeforeWriting;
  // Names opened for writing, in order, over every batch.
  std::vector<std::string> Written;

 private:
  FileSystem& real_ = RealFileSystem();
};

// From the worker: runs `step` on the window's thread, from its event loop, and waits.
void OnWindowThread(const std::function<void()>& step) {
  // Blocking keeps the worker inside the hook, so the batch stands still while `step` looks at the
  // window, and the locals `step` captures stay alive. Called from the window's own thread this
  // would deadlock, and it needs that thread to be running its event loop.
  QMetaObject::invokeMethod(qApp, step, Qt::BlockingQueuedConnection);
}

// Reads the header back from the disk, so the tests compare what was written and not what the
// window's fields show.
HeaderSummary Inspect(const std::string& path) {
  HeaderSummary summary;
  InspectHeader(path, summary);
  return summary;
}

// What the window last put on the screen against what it would paint now, in `area`.
void ExpectPaintedAsItStands(TForm1& form, const QRect& area) {
  // An empty area would leave nothing to compare. The assertion returns from this function only;
  // the calling test goes on.
  ASSERT_FALSE(area.isEmpty());
  // grabWindow takes the pixels already on the screen, while grab below makes the widget paint
  // itself anew. Both become RGB32, so that a difference means different pixels and not different
  // formats.
  const QImage onScreen = form.screen()
                              ->grabWindow(form.winId(), area.x(), area.y(), area.width(), area.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
  const QImage current = form.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(onScreen.size(), current.size());
  EXPECT_TRUE(onScreen == current) << "the window shows a stale image";
}

class BatchInputTest : public WindowTest {
 protected:
  // Needs the form to exist, so the tests call it after OpenWindow() and before the first Write.
  void UseWaitingFileSystem() { form->SetFileSystem(files); }

  WaitingFileSystem files;
};

TEST_F(BatchInputTest, ADoubleClickOnWriteWritesOnce) {
  for (const char* name : {"d1.vqf", "d2.vqf", "d3.vqf"}) WriteVqf(name, SampleVqf("Old"));
  OpenWindow();
  FileListBox& list = *form->FileListBox1;
  // The plain click selects row 0, the Shift-click extends that to rows 0 to 2, and the Ctrl-click
  // takes row 2 out again. That leaves {0, 1} and d3.vqf as a file the batch must not touch.
  ClickRow(list, 0);
  ClickRow(list, 2, Qt::ShiftModifier);
  ClickRow(list, 2, Qt::ControlModifier);
  ASSERT_EQ(SelectedRows(list), (std::vector<int>{0, 1}));
  // Typing goes into what the field already holds, so text left in it would mix with "Typed
  // title".
  ASSERT_TRUE(form->Edit_Title->text().isEmpty());
  form->Edit_Title->setFocus();
  QTest::keyClicks(form->Edit_Title, "Typed title");
  form->Edit_Author->setFocus();
  QTest::keyClicks(form->Edit_Author, "Typed author");

  // As the mouse gives a double-click: press, release, double-click, release.
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  QTest::mouseDClick(form->WriteButton, Qt::LeftButton);
  QTest::mouseRelease(form->WriteButton, Qt::LeftButton);

  for (const char* name : {"d1.vqf", "d2.vqf"}) {
    const HeaderSummary written = Inspect(folder.File(name));
    EXPECT_EQ(written.Title, "Typed title") << name;
    EXPECT_EQ(written.Author, "Typed author") << name;
  }
  EXPECT_EQ(Inspect(folder.File("d3.vqf")).Title, "Old");
  EXPECT_TRUE(boxes.empty());
}

// With a double-click interval of 0, the second click on "Write" counts as a new one and runs a
// second batch, which shows as a second "a.vqf" in Written.
TEST_F(BatchInputTest, TheWindowTakesInputAgainOnceTheBatchAndTheDoubleClickTimeAreOver) {
  WriteVqf("a.vqf", SampleVqf("Old"));
  OpenWindow();
  UseWaitingFileSystem();
  ClickRow(*form->FileListBox1, 0);
  // The interval belongs to the whole application, so it is kept and put back before the last
  // part, which relies on the usual one.
  const int interval = QApplication::doubleClickInterval();
  QApplication::setDoubleClickInterval(0);
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  QApplication::setDoubleClickInterval(interval);
  EXPECT_EQ(files.Written, (std::vector<std::string>{"a.vqf", "a.vqf"}));

  // Typing straight after a batch is not part of its gesture.
  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  // These keys arrive within the double-click time of the Write above, and must still be taken.
  // End puts the cursor behind "Old", so "more" gives "Oldmore".
  form->Edit_Title->setFocus();
  QTest::keyClick(form->Edit_Title, Qt::Key_End);
  QTest::keyClicks(form->Edit_Title, "more");
  EXPECT_EQ(form->Edit_Title->text(), "Oldmore");
}

// The hook stops the batch before its second file and sends the window every kind of input from
// there, some directly and some through the event queue. Afterwards the selection, the focus, the
// files and the window must be as if none of it had come.
TEST_F(BatchInputTest, ClicksDuringTheBatchAreDroppedAndNotCarriedOutAfterIt) {
  // 32 MiB, or 33,554,432 bytes. Each file has "last" in its final four bytes, from offset
  // 33,554,428, and a gap between that and the header.
  constexpr std::int64_t kSize = std::int64_t{32} << 20;
  if (belvane::testing::FreeBytes(folder.Path()) < 4 * kSize)
    GTEST_SKIP() << "needs 128 MiB free in " << folder.Path();
  const std::string header = VqfBuilder().Comm(1, 96, 44).Add("NAME", "Old").Data("", 0).Build();
  for (const char* name : {"big1.vqf", "big2.vqf", "small.vqf"})
    belvane::testing::WriteSparseFile(folder.File(name), header, kSize, {{kSize - 4, "last"}});
  OpenWindow();
  UseWaitingFileSystem();
  FileListBox& list = *form->FileListBox1;
  ClickRow(list, 0);
  ClickRow(list, 1, Qt::ControlModifier);
  // Kept to compare with after the batch: rows 0 and 1 selected. Row 2, small.vqf, is the one the
  // clicks below aim at.
  const std::vector<int> selected = SelectedRows(list);
  const int focused = list.currentRow();
  form->Edit_Title->setText("New");

  bool clicked = false;
  files.BeforeWriting = [&](const std::string& name) {
    // big1.vqf passes without waiting, so the input comes in the middle of the batch and not at
    // its start.
    if (name != "big2.vqf") return;
    OnWindowThread([&] {
      // Shows that this step ran; otherwise the checks at the end would hold simply because no
      // input was sent.
      clicked = true;
      ASSERT_TRUE(form->BatchRunning());
      EXPECT_EQ(form->StaticText2->text(), "big2.vqf");
      QTest::mouseClick(form->WriteButton, Qt::LeftButton);
      QTest::mouseClick(form->ExitButton, Qt::LeftButton);
      ClickRow(list, 2);
      // Home would move the focus to row 0 if the list took it, which the check of currentRow()
      // would show.
      QTest::keyClick(&list, Qt::Key_Home);
      form->windowHandle()->close();
      // Queued the way a window system delivers them, after this step.
      const QPoint row = RowRect(list, 2).center();
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // postEvent takes ownership, so the events are made with new. They are handled only after
        // this step returns to the event loop, unlike the clicks above, which are delivered at
        // once.
        QCoreApplication::postEvent(
            list.viewport(),
            new QMouseEvent(type, row, list.viewport()->mapToGlobal(row), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {}));
      }
      QCoreApplication::postEvent(form.get(), new QCloseEvent);
    });
  };

  QTest::mouseClick(form->WriteButton, Qt::LeftButton);
  // Gives input that was merely held back its chance to be carried out, so that the checks below
  // would see it.
  QApplication::processEvents();

  EXPECT_TRUE(clicked);
  // A second batch from the click on "Write" would add its names behind these two.
  EXPECT_EQ(files.Written, (std::vector<std::string>{"big1.vqf", "big2.vqf"})) << "one batch";
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(SelectedRows(list), selected);
  EXPECT_EQ(list.currentRow(), focused);
  EXPECT_EQ(Inspect(folder.File("big1.vqf")).Title, "New");
  EXPECT_EQ(Inspect(folder.File("big2.vqf")).Title, "New");
  EXPECT_EQ(Inspect(folder.File("small.vqf")).Title, "Old");
  EXPECT_TRUE(form->WriteButton->isEnabled());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BatchInputTest, TheWindowPaintsUnderAnErrorBoxAndAfterItCloses) {
  // b.vqf is made read-only, so the batch fails on its second file and still has c.vqf to write
  // after the box.
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) WriteVqf(name, SampleVqf("Old"));
  ::chmod(folder.File("b.vqf").c_str(), 0444);
  OpenWindow();
  UseWaitingFileSystem();
  ClickRow(*form->FileListBox1, 0);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  form->FileListBox1->setFocus();

  // The box a person sees, over the window, closed with its OK button.
  QRect underBox;
  // Shows a real modal box for the message just recorded. The check has to be queued before
  // exec(), which blocks; it then runs from the box's own event loop, with the box on the screen.
  recorder->OnShow = [&] {
    QMessageBox box(QMessageBox::Critical, boxes.back().caption, boxes.back().text, QMessageBox::Ok,
                    form.get());
    QMetaObject::invokeMethod(
        &box,
        [&] {
          // The frame is in screen coordinates and may reach beyond the window, so it is moved
          // into the form's coordinates and cut to its rectangle. The result is kept for the
          // second check, before c.vqf.
          const QRect frame = box.frameGeometry();
          underBox = QRect(form->mapFromGlobal(frame.topLeft()), frame.size()) & form->rect();
          EXPECT_EQ(form->StaticText2->text(), "b.vqf");
          ExpectPaintedAsItStands(*form, underBox);
          // Ends exec(); without this click the test would wait forever.
          QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        },
        Qt::QueuedConnection);
    box.exec();
  };
  bool checkedAfterBox = false;
  files.BeforeWriting = [&](const std::string& name) {
    // By c.vqf the box has closed and the batch has moved on. First the part the box covered is
    // compared, then the whole window.
    if (name != "c.vqf") return;
    OnWindowThread([&] {
      checkedAfterBox = true;
      EXPECT_EQ(form->StaticText2->text(), "c.vqf");
      ExpectPaintedAsItStands(*form, underBox);
      ExpectPaintedAsItStands(*form, form->rect());
    });
  };

  form->WriteButton->click();

  // Stops here if there was no box, since the next line reads boxes[0].
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error in b.vqf - File access denied");
  EXPECT_TRUE(checkedAfterBox);
  // The file after the failed one is still written: one error does not end the batch.
  EXPECT_EQ(Inspect(folder.File("c.vqf")).Title, form->Edit_Title->text().toStdString());
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
