// The "Write" button: the controls' choices written into every selected file in list order,
// one message per failing file, the window held and then refreshed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/LargeFiles.h"
#include "tests/ui/WindowFixture.h"
#include "vqf/HeaderSummary.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::PatternBytes;
using belvane::testing::ReadWholeFile;
using belvane::testing::VqfBuilder;

constexpr std::size_t kStream = 100;

// The fixture's file with `title`; its new header outgrows the stream, so the first
// progress report is far above 100.
std::string SongWithTitle(const std::string& title) {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("AUTH", "Author")
      .Add("COMT", "Line one\r\nLine two")
      .Data(PatternBytes(kStream), kStream)
      .Build();
}

// What the window saw each time the bar moved.
struct BarStep {
  int value;
  QString writing;
  bool writeEnabled;
  bool exitEnabled;
  bool closed;
};

// Adds to the window fixture a press of the button and a record of what the bar did. Both helpers
// reach through `form`, which is null until OpenWindow has run, so a test opens the window first.
class WriteButtonTest : public WindowTest {
 protected:
  void WatchTheBar() {
    // valueChanged fires only when the value differs from the last one, so repeated reports of the
    // same value leave a single step. The last entry really asks the window to close and records
    // its answer; a window that agreed would be hidden in mid-batch.
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [this](int value) {
      steps.push_back({value, form->StaticText2->text(), form->WriteButton->isEnabled(),
                       form->ExitButton->isEnabled(), form->close()});
    });
  }
  void PressWrite() { QTest::mouseClick(form->WriteButton, Qt::LeftButton); }

  std::vector<BarStep> steps;
};

TEST_F(WriteButtonTest, WritesTheSelectedFilesAndReportsTheOneThatFails) {
  const std::string newTitle(3000, 'N');
  // Mode 0444 makes b.vqf alone refuse the write; under an account that bypasses file modes, such
  // as root, the write would succeed and the test fail. It stands in the middle so that c.vqf
  // shows the batch going on after a failure.
  for (const char* name : {"a.vqf", "b.vqf", "c.vqf"}) WriteVqf(name, SongWithTitle("Old"));
  ::chmod(folder.File("b.vqf").c_str(), 0444);
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  form->Edit_Title->setText(QString::fromStdString(newTitle));
  form->CheckBox_Author->click();
  form->CheckBox_Copyright->click();
  form->Edit_Author->setText("not written");
  QString writingWhenReported;
  // Runs inside Show, so the label is read at the moment of the report; once the batch is over it
  // is empty again.
  recorder->OnShow = [&] { writingWhenReported = form->StaticText2->text(); };
  WatchTheBar();

  PressWrite();

  EXPECT_EQ(ReadWholeFile(folder.File("a.vqf")), SongWithTitle(newTitle));
  EXPECT_EQ(ReadWholeFile(folder.File("b.vqf")), SongWithTitle("Old"));
  EXPECT_EQ(ReadWholeFile(folder.File("c.vqf")), SongWithTitle(newTitle));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error...");
  EXPECT_EQ(boxes[0].text, "Error in b.vqf - File access denied");
  EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
  EXPECT_EQ(writingWhenReported, "b.vqf");

  // Per written file: the bar full (the report above 100 clamped), then reset.
  ASSERT_EQ(steps.size(), 4u);
  // b.vqf has no entry because it fails without moving the bar; the other two files give two steps
  // each, 2 + 2 = 4.
  const std::pair<int, QString> expected[] = {{100, "a.vqf"}, {0, "a.vqf"}, {100, "c.vqf"}, {0, "c.vqf"}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].value, expected[i].first) << i;
    EXPECT_EQ(steps[i].writing, expected[i].second) << i;
    EXPECT_FALSE(steps[i].writeEnabled || steps[i].exitEnabled) << i;
    EXPECT_FALSE(steps[i].closed) << "closing is refused while the batch runs";
  }
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->WriteButton->isEnabled());
  EXPECT_TRUE(form->ExitButton->isEnabled());
  EXPECT_TRUE(form->StaticText2->text().isEmpty());
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  // The display shows the focused file as it now stands.
  EXPECT_EQ(form->Edit_Title->text().toStdString(), newTitle);
  EXPECT_EQ(form->Edit_Author->text(), "Author");
}

TEST_F(WriteButtonTest, NothingSelectedWritesNothingAndRefreshesTheDisplay) {
  WriteVqf("a.vqf", SongWithTitle("Old"));
  OpenWindow();
  form->Edit_Title->setText("typed");
  form->ComboBox1->setCurrentIndex(6);
  PressWrite();
  EXPECT_EQ(ReadWholeFile(folder.File("a.vqf")), SongWithTitle("Old"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(form->Edit_Title->text().isEmpty());
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  EXPECT_TRUE(form->WriteButton->isEnabled());
  EXPECT_TRUE(form->ExitButton->isEnabled());
}

TEST_F(WriteButtonTest, AFileNamedWithBytesThatAreNotUtf8IsWrittenUnderItsOwnName) {
  // Byte E9 followed by a full stop is not valid UTF-8, so a name decoded as UTF-8 and encoded
  // again would no longer find this file. The label spells the byte out as four characters,
  // starting with a backslash.
  const std::string name = "caf\xe9.vqf";
  WriteVqf(name, SongWithTitle("Old"));
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  form->Edit_Title->setText(QString::fromUtf8("Caf\u00e9"));
  form->ComboBox1->setCurrentIndex(kPtrName);
  WatchTheBar();
  PressWrite();
  EXPECT_TRUE(boxes.empty());
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().writing, "caf\\xE9.vqf");
  HeaderSummary summary;
  InspectHeader(folder.File(name), summary);
  // The accented letter is stored as the single byte E9, not as the two bytes UTF-8 would need.
  EXPECT_EQ(summary.Title, "Caf\xe9");
  EXPECT_EQ(summary.HeaderPtr, "NAME");
  EXPECT_EQ(form->StaticText1->text(), "NAME");
}

// The window shows and writes its five tags only; every other tag stays as it stands.
TEST_F(WriteButtonTest, LeavesTheTagsItDoesNotShowAsTheyStand) {
  // Surrounds the title with tags the window does not show, one of them empty; building again with
  // another title gives the exact bytes expected.
  const auto song = [](const std::string& title) {
    return VqfBuilder()
        .Add("ALBM", "Album")
        .Comm(1, 96, 44)
        .Add("NAME", title)
        .Add("GENR", "")
        .Add("TRCK", "7")
        .Data(PatternBytes(kStream), kStream)
        .Build();
  };
  WriteVqf("a.vqf", song("Old"));
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  EXPECT_EQ(form->Edit_Title->text(), "Old");
  EXPECT_TRUE(form->Edit_Author->text().isEmpty());
  form->Edit_Title->setText("New");
  for (QCheckBox* box : {form->CheckBox_Author, form->CheckBox_Copyright, form->CheckBox_Comment})
    box->click();
  PressWrite();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ReadWholeFile(folder.File("a.vqf")), song("New"));
}

// Write with the file's own tags on show changes no byte: the file is left as it is, its
// inode and time with it, while the bar still passes over it.
TEST_F(WriteButtonTest, AFileThatWouldNotChangeKeepsItsInodeAndTime) {
  const std::string path = WriteVqf("a.vqf", SongWithTitle("Old"));
  const struct timespec old[2] = {{981173106, 0}, {981173106, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  OpenWindow();
  ClickRow(*form->FileListBox1, 0);
  form->CheckBox_Copyright->click();

  PressWrite();

  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(ReadWholeFile(path) == SongWithTitle("Old"));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(form->ProgressBar1->value(), 0);
}

// What the window's Write shares with the companion's: a link planted at ~temporary.vqf is
// written around and left alone, the new version gets the file's mode, and a header its
// header size cannot tell is refused with the core's message, nothing of it written.
TEST_F(WriteButtonTest, WritesAroundAPlantedTemporaryNameAndRefusesAHeaderTooLong) {
  const std::string path = WriteVqf("a.vqf", SongWithTitle("Old"));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  WriteVqf("victim.txt", "not a song of this write");
  ASSERT_EQ(::symlink("victim.txt", folder.File("~temporary.vqf").c_str()), 0);
  const std::uint32_t kept = 0x90000000;
  const auto chunks = VqfBuilder().Comm(1, 96, 44).AddWithLength("XTRA", "", kept);
  const std::int64_t dataAt = static_cast<std::int64_t>(chunks.Build().size()) + kept;
  const std::string head = VqfBuilder(chunks).HeaderSize(static_cast<std::uint32_t>(dataAt - 16)).Build();
  const std::string tail = "DATA" + belvane::testing::BigEndian32(8) + PatternBytes(8);
  belvane::testing::WriteSparseFile(folder.File("b.vqf"), head,
                                    dataAt + static_cast<std::int64_t>(tail.size()), {{dataAt, tail}});
  OpenWindow();
  const std::vector<QString> rows = Texts(*form->FileListBox1);
  const auto rowOf = [&](const char* name) {
    return static_cast<int>(std::find(rows.begin(), rows.end(), QString(name)) - rows.begin());
  };
  ClickRow(*form->FileListBox1, rowOf("a.vqf"));
  ClickRow(*form->FileListBox1, rowOf("b.vqf"), Qt::ControlModifier);
  form->Edit_Title->setText("New");

  PressWrite();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error in b.vqf - The new header is longer than its header size can tell");
  HeaderSummary summary;
  InspectHeader(path, summary);
  EXPECT_EQ(summary.Title, "New");
  struct stat written {};
  ASSERT_EQ(::stat(path.c_str(), &written), 0);
  EXPECT_EQ(written.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadWholeFile(folder.File("victim.txt")), "not a song of this write");
  EXPECT_EQ(belvane::testing::ReadHead(folder.File("b.vqf"), head.size()), head);
  EXPECT_EQ(belvane::testing::Names(folder.Path()),
            (std::vector<std::string>{"a.vqf", "b.vqf", "victim.txt", "~temporary.vqf"}));
}

// The folder is empty, so this batch has no file to write; the close that is refused during a
// batch must be accepted after it.
TEST_F(WriteButtonTest, TheWindowClosesOnceTheBatchIsOver) {
  OpenWindow();
  PressWrite();
  EXPECT_TRUE(form->close());
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
