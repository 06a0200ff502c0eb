// The drive, directory and file lists moving together over a temporary folder tree.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ui/WindowFixture.h"
#include "ui/DirectoryScan.h"
#include "ui/MountTable.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::SampleVqf;

// Most tests here build a small real folder tree, open the window on it and move through it by
// double click, Return or a drive choice, then compare what the three lists show. SetUp writes the
// tree before it opens the window, because the lists are read at that point, and leaves the path
// and the folder list in two members that the helpers use. Error messages land in boxes, so a test
// can tell a refused move from a quiet one. The last test opens no window: it parses mount table
// text and checks which volumes are kept and which one a path belongs to.
class LinkedControlsTest : public WindowTest {
 protected:
  // folder: top.vqf, music/ (a.vqf, deep/), other/ (b.vqf)
  void SetUp() override {
    // Expected paths are made by joining names onto this one, so it has to be in the same form
    // that the lists report.
    root = CanonicalDirectory(folder.Path());
    WriteVqf("top.vqf", SampleVqf("Top"));
    // Parents come first, since mkdir makes one level at a time: music/deep would fail before
    // music.
    for (const char* dir : {"music", "music/deep", "other"}) ::mkdir(folder.File(dir).c_str(), 0700);
    WriteVqf("music/a.vqf", SampleVqf("A"));
    WriteVqf("other/b.vqf", SampleVqf("B"));
    OpenWindow(root);
    directories = form->DirectoryListBox1;
  }

  // Gives the first row with this text, counting from the top, so a folder higher in the path with
  // the same name would win. ADD_FAILURE does not stop the test: the caller goes on with row 0.
  int RowOf(const QString& text) const {
    for (int row = 0; row < directories->count(); ++row)
      if (directories->item(row)->text() == text) return row;
    ADD_FAILURE() << "no row " << text.toStdString();
    return 0;
  }
  void OpenRow(const QString& text) { DoubleClickRow(*directories, RowOf(text)); }
  QString RootName() const { return QString::fromStdString(root.substr(root.find_last_of('/') + 1)); }

  std::string root;
  DirectoryListBox* directories = nullptr;
};

TEST_F(LinkedControlsTest, ShowsEveryLevelOfThePathThenTheSortedSubdirectories) {
  const std::vector<QString> texts = Texts(*directories);
  // Checked first because the sizes are unsigned: with fewer than three rows, size() - 3 would
  // wrap round to a huge index.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts.front(), "/");
  EXPECT_EQ(texts[texts.size() - 3], RootName());
  EXPECT_EQ(texts[texts.size() - 2], "music");
  EXPECT_EQ(texts.back(), "other");
  // The two subdirectories follow the open folder, so it is third from the end. For a root of
  // /tmp/x the rows are /, tmp, x, music, other, and the current row is 5 - 3 = 2.
  EXPECT_EQ(directories->currentRow(), static_cast<int>(texts.size()) - 3);
  EXPECT_TRUE(directories->currentItem()->isSelected());
  EXPECT_EQ(form->DriveComboBox1->currentText().toStdString(),
            MountPointOf(form->DriveComboBox1->Volumes(), root));
}

TEST_F(LinkedControlsTest, OpeningADirectoryMovesTheFileListAndEmptiesTheDisplay) {
  // A file is shown and a choice other than the default is made first, so the empty display
  // further down proves clearing and not a window that was never filled.
  ClickRow(*form->FileListBox1, 0);
  form->ComboBox1->setCurrentIndex(2);
  ASSERT_EQ(form->Edit_Title->text(), "Top");
  OpenRow("music");
  EXPECT_EQ(directories->Directory(), root + "/music");
  EXPECT_EQ(form->FileListBox1->Directory(), root + "/music");
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"a.vqf"});
  EXPECT_TRUE(form->Edit_Title->text().isEmpty());
  EXPECT_TRUE(form->StaticText3->text().isEmpty());
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(Texts(*directories).back(), "deep");

  // Goes back up through a row of the path, this time by keyboard, which must act as the double
  // click does.
  directories->setCurrentRow(RowOf(RootName()));
  QTest::keyClick(directories, Qt::Key_Return);
  EXPECT_EQ(form->FileListBox1->Directory(), root);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LinkedControlsTest, OpeningTheDirectoryShownReadsNothing) {
  // Written after the list was read, so it serves as a marker: a second reading would show it.
  WriteVqf("new.vqf", SampleVqf());
  OpenRow(RootName());
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"top.vqf"});
}

TEST_F(LinkedControlsTest, ADirectoryThatCannotBeEnteredIsReportedAndNothingMoves) {
  ClickRow(*form->FileListBox1, 0);
  // Kept for comparison before the folder is deleted on disk. The deletion runs from the inside
  // out, as rmdir takes only empty folders.
  const std::vector<QString> rowsBefore = Texts(*directories);
  ::rmdir(folder.File("music/deep").c_str());
  ::unlink(folder.File("music/a.vqf").c_str());
  ::rmdir(folder.File("music").c_str());
  // The list has not been read again, so the row is still there to open.
  OpenRow("music");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Belvane 0.04");
  EXPECT_EQ(boxes[0].text, "File not found.");
  EXPECT_EQ(directories->Directory(), root);
  EXPECT_EQ(Texts(*directories), rowsBefore);
  EXPECT_EQ(directories->currentRow(), RowOf(RootName())) << "the highlight is back on the folder shown";
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"top.vqf"});
  EXPECT_EQ(form->Edit_Title->text(), "Top");
}

// Here the parent of the opened folder is gone too, which gives another message than the test
// above, where only the last part of the path was absent.
TEST_F(LinkedControlsTest, ASubfolderWhoseParentWasRemovedIsAnInvalidFilename) {
  OpenRow("music");
  ASSERT_EQ(Texts(*directories).back(), "deep");
  ::rmdir(folder.File("music/deep").c_str());
  ::unlink(folder.File("music/a.vqf").c_str());
  ::rmdir(folder.File("music").c_str());
  OpenRow("deep");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid filename.");
  EXPECT_EQ(directories->Directory(), root + "/music");
  EXPECT_EQ(directories->currentRow(), RowOf("music"));
}

TEST_F(LinkedControlsTest, EachDriveReturnsToItsLastDirectory) {
  const std::string otherDrive = root + "/other";
  DriveComboBox& drives = *form->DriveComboBox1;
  // An ordinary folder poses as the second drive, so no real mount is needed.
  drives.SetVolumes({{"/", "/dev/root", "ext4"}, {otherDrive, "/dev/sdb1", "vfat"}});
  drives.ShowDirectory(directories->Directory());
  OpenRow("music");
  // The new folder lies under / but not under other, so the first drive stays chosen.
  ASSERT_EQ(drives.currentIndex(), 0);

  drives.setCurrentIndex(1);
  EXPECT_EQ(directories->Directory(), otherDrive);
  EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"b.vqf"});
  ::mkdir((otherDrive + "/inner").c_str(), 0700);
  // Moves within the second drive without using the drive box; this too must be remembered as that
  // drive's last directory.
  form->OpenDirectory(otherDrive + "/inner");

  drives.setCurrentIndex(0);
  EXPECT_EQ(directories->Directory(), root + "/music");
  drives.setCurrentIndex(1);
  EXPECT_EQ(directories->Directory(), otherDrive + "/inner");

  // Leaves the second drive so that its remembered folder can be removed. Choosing it again then
  // fails once, and the lists stay on music.
  drives.setCurrentIndex(0);
  ::rmdir((otherDrive + "/inner").c_str());
  drives.setCurrentIndex(1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(directories->Directory(), root + "/music");
  EXPECT_EQ(drives.currentIndex(), 1) << "the chosen drive stays shown";
}

TEST(MountTableTest, KeepsTheVolumesAPersonBrowses) {
  // The text between the mount options and the lone dash varies from no fields to two (master:5
  // shared:40), so type and device must be found from the dash. \040 is the octal escape for a
  // space.
  const std::string mounts =
      "22 28 0:21 / /proc rw,relatime shared:12 - proc proc rw\n"
      "23 28 0:22 / /sys rw,relatime shared:2 - sysfs sysfs rw\n"
      "28 1 0:26 / / rw,relatime shared:1 - overlay overlay rw,lowerdir=/l,upperdir=/u\n"
      "25 28 0:23 / /run rw,nosuid,nodev - tmpfs tmpfs rw,mode=755\n"
      "61 25 0:41 / /run/user/1000 rw,nosuid,nodev,relatime shared:33 - tmpfs tmpfs rw,size=1632k\n"
      "26 24 0:24 / /dev/shm rw,nosuid,nodev - tmpfs tmpfs rw\n"
      "32 23 0:29 / /sys/fs/cgroup rw,nosuid,nodev,noexec shared:4 - cgroup2 cgroup2 rw\n"
      "70 25 8:17 / /run/media/me/MY\\040MUSIC rw,nosuid,nodev master:5 shared:40 - vfat /dev/sdb1 rw\n"
      "71 28 11:0 / /media/cdrom ro,nosuid,nodev - iso9660 /dev/sr0 ro\n"
      "72 28 0:50 / /mnt/nas rw,relatime - nfs4 server:/music rw,vers=4.2\n"
      "29 28 0:27 / /tmp rw,nosuid,nodev shared:14 - tmpfs tmpfs rw\n";
  std::vector<std::string> kept;
  for (const Volume& volume : ParseMountInfo(mounts))
    if (IsBrowsable(volume)) kept.push_back(volume.MountPoint);
  // The type alone does not decide: tmpfs is kept at /tmp but dropped at /run, /run/user/1000 and
  // /dev/shm.
  EXPECT_EQ(kept,
            (std::vector<std::string>{"/", "/run/media/me/MY MUSIC", "/media/cdrom", "/mnt/nas", "/tmp"}));

  // Unfiltered, so the indexes below count all the lines of the text from 0: 7 is the vfat volume,
  // 8 the cdrom, 9 the nfs4 share.
  const std::vector<Volume> volumes = ParseMountInfo(mounts);
  EXPECT_EQ(volumes[7].Device, "/dev/sdb1");
  EXPECT_EQ(volumes[7].Type, "vfat");
  EXPECT_EQ(volumes[9].Device, "server:/music");
  EXPECT_EQ(KindOf(volumes[7]), VolumeKind::Removable);
  EXPECT_EQ(KindOf(volumes[8]), VolumeKind::Optical);
  EXPECT_EQ(KindOf(volumes[9]), VolumeKind::Network);
  EXPECT_EQ(KindOf(volumes[2]), VolumeKind::Fixed);
  EXPECT_EQ(MountPointOf(volumes, "/mnt/nas/a/b"), "/mnt/nas");
  // A mount point matches whole path parts only: /mnt/nasty starts with the letters of /mnt/nas
  // but is not inside it, so it falls back to /.
  EXPECT_EQ(MountPointOf(volumes, "/mnt/nasty"), "/");
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) { return belvane::ui::testing::RunWindowTests(argc, argv); }
