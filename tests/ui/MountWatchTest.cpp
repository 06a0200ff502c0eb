// The drive box follows the mounts while the window is open, in a private mount namespace: a
// stick (a tmpfs) mounted later appears, and is not looked at until it is chosen; a drive
// mounted or unmounted beside the one shown leaves that one chosen and the lists where they
// are; a mount that never answers is listed without being looked at; the drive shown, once
// unmounted, sends the lists up to the folder it was mounted in.
//
// The test runs this same program again under `unshare --mount` with --inside-mount-watch.
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>

#include "tests/ui/PrivateMounts.h"
#include "ui/DirectoryScan.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::SampleVqf;
using belvane::testing::TempDir;

constexpr const char* kInsideFlag = "--inside-mount-watch";

TEST(MountWatchTest, TheDriveBoxFollowsMountsAndUnmounts) {
  if (const auto why = WhyNoPrivateMounts()) GTEST_SKIP() << *why;
  TempDir work;
  const InnerRun inner = RunInPrivateMounts(kInsideFlag, {CanonicalDirectory(work.Path())}, work.Path());
  ASSERT_TRUE(inner.status) << "the window hung while the mounts changed:\n" << inner.log;
  if (*inner.status == kCannotMount) GTEST_SKIP() << inner.log;
  EXPECT_EQ(*inner.status, 0) << inner.log;
}

// The update in place, on drive lists given by the test, wherever it runs.
struct UpdateCase {
  const char* what;
  std::vector<Volume> after;
  const char* shownDrive;  // the box's text; none: the drive of the test's folder
};

class DriveBoxUpdateTest : public WindowTest {
 protected:
  std::string Shown() const { return CanonicalDirectory(folder.Path()); }
  std::vector<Volume> Before() const {
    return {{"/", "/dev/root", "ext4"}, {"/media/b", "/dev/sdb1", "vfat"}, {Shown(), "/dev/sdc1", "ext4"}};
  }
};

TEST_F(DriveBoxUpdateTest, RowsBecomeTheNewDrivesAndTheDriveShownStaysChosen) {
  const std::string shown = Shown();
  const UpdateCase cases[] = {
      {"a drive added before the one shown",
       {{"/", "/dev/root", "ext4"},
        {"/media/a", "/dev/sdd1", "vfat"},
        {"/media/b", "/dev/sdb1", "vfat"},
        {shown, "/dev/sdc1", "ext4"}},
       nullptr},
      {"a drive before the one shown taken away",
       {{"/", "/dev/root", "ext4"}, {shown, "/dev/sdc1", "ext4"}},
       nullptr},
      {"another drive mounted at the place of the one shown",
       {{"/", "/dev/root", "ext4"}, {"/media/b", "/dev/sdb1", "vfat"}, {shown, "/dev/sde1", "exfat"}},
       nullptr},
      {"the drive shown taken away", {{"/", "/dev/root", "ext4"}, {"/media/b", "/dev/sdb1", "vfat"}}, "/"},
  };
  for (const UpdateCase& test : cases) {
    OpenWindow();
    DriveComboBox& drives = *form->DriveComboBox1;
    drives.SetVolumes(Before());
    drives.ShowDirectory(shown);
    ASSERT_EQ(drives.currentText().toStdString(), shown);
    drives.SetVolumes(test.after);
    std::vector<std::string> rows;
    for (int row = 0; row < drives.count(); ++row)
      rows.push_back(drives.itemText(row).toStdString() + " " +
                     drives.itemData(row, Qt::ToolTipRole).toString().toStdString());
    std::vector<std::string> expected;
    for (const Volume& volume : test.after)
      expected.push_back(volume.MountPoint + " " + volume.Device + " " + volume.Type);
    EXPECT_EQ(rows, expected) << test.what;
    const std::string drive = test.shownDrive ? test.shownDrive : shown;
    EXPECT_EQ(drives.currentText().toStdString(), drive) << test.what;
    EXPECT_EQ(form->DirectoryListBox1->Directory(), shown) << test.what << ": no choice was made";
    EXPECT_TRUE(boxes.empty()) << test.what;
  }
}

// Inside the namespace.

class MountWatchInside : public WindowTest {
 public:
  explicit MountWatchInside(std::string work) : work_(std::move(work)) {}

  void TestBody() override {
    const std::string stick = MountPoint("stick");
    const std::string other = MountPoint("other");
    const std::string hung = MountPoint("hung");
    OpenWindow();
    DriveComboBox& drives = *form->DriveComboBox1;
    const std::string shown = form->DirectoryListBox1->Directory();
    // The folder's own drive, which also holds the mount points made above.
    const QString home = drives.currentText();
    ASSERT_EQ(RowOf(stick), -1);

    Mount(stick);
    WriteFile(stick + "/a.vqf", SampleVqf("On the stick"));
    ASSERT_TRUE(WaitUntil([&] { return RowOf(stick) >= 0; })) << "the stick never appeared";
    EXPECT_EQ(drives.itemData(RowOf(stick), Qt::ToolTipRole).toString(), "belvane-stick tmpfs");
    ExpectStillOn(home, shown);

    drives.setCurrentIndex(RowOf(stick));
    EXPECT_EQ(form->DirectoryListBox1->Directory(), stick);
    EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{"a.vqf"});

    // Drives coming and going beside the one shown leave it chosen.
    Mount(other);
    ASSERT_TRUE(WaitUntil([&] { return RowOf(other) >= 0; })) << "the second drive never appeared";
    ExpectStillOn(QString::fromStdString(stick), stick);
    ASSERT_EQ(::umount2(other.c_str(), 0), 0) << std::strerror(errno);
    ASSERT_TRUE(WaitUntil([&] { return RowOf(other) < 0; })) << "the second drive stayed listed";
    ExpectStillOn(QString::fromStdString(stick), stick);

    // Listed from the kernel's table alone: a look at this one would never come back.
    const pid_t daemon = StartHungDaemon(hung);
    if (daemon < 0) {
      std::printf("no mount that never answers here; that part is left out\n");
    } else {
      ASSERT_TRUE(WaitUntil([&] { return RowOf(hung) >= 0; })) << "the hung mount never appeared";
      ExpectStillOn(QString::fromStdString(stick), stick);
      EndHungDaemon(daemon, hung);
      ASSERT_TRUE(WaitUntil([&] { return RowOf(hung) < 0; })) << "the hung mount stayed listed";
    }

    // The drive shown taken away: the lists go up to the folder it was mounted in, on the
    // drive that holds it.
    ASSERT_EQ(::umount2(stick.c_str(), 0), 0) << std::strerror(errno);
    ASSERT_TRUE(WaitUntil([&] { return RowOf(stick) < 0; })) << "the stick stayed listed";
    ExpectStillOn(home, work_);
    EXPECT_EQ(Texts(*form->FileListBox1), std::vector<QString>{});
  }

 private:
  std::string MountPoint(const char* name) const {
    const std::string path = work_ + "/" + name;
    if (::mkdir(path.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + path);
    return path;
  }
  static void Mount(const std::string& path) {
    const std::string source = "belvane-" + path.substr(path.rfind('/') + 1);
    ASSERT_EQ(::mount(source.c_str(), path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m"), 0)
        << std::strerror(errno);
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    belvane::testing::WriteWholeFile(path, bytes);
  }
  int RowOf(const std::string& mountPoint) const {
    return form->DriveComboBox1->findText(QString::fromStdString(mountPoint));
  }
  // Runs the event loop until `done`, for as long as a slow machine could need.
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QTest::qWait(5);
    }
    return true;
  }
  // The box shows `drive`, the lists `directory`, and nothing was reported.
  void ExpectStillOn(const QString& drive, const std::string& directory) {
    EXPECT_EQ(form->DriveComboBox1->currentText(), drive);
    EXPECT_EQ(form->DirectoryListBox1->Directory(), directory);
    EXPECT_EQ(form->FileListBox1->Directory(), directory);
    EXPECT_TRUE(boxes.empty());
  }

  std::string work_;
};

int RunInside(char** argv) {
  const std::string work = argv[2];
  if (!LogTo(argv[3])) return 1;
  // Probed first, so a machine that cannot mount a tmpfs skips rather than fails.
  const std::string probe = work + "/probe";
  if (::mkdir(probe.c_str(), 0700) != 0 ||
      ::mount("belvane-probe", probe.c_str(), "tmpfs", 0, "size=1m") != 0) {
    std::printf("cannot mount a tmpfs here: %s\n", std::strerror(errno));
    std::fflush(stdout);
    return kCannotMount;
  }
  ::umount2(probe.c_str(), MNT_DETACH);
  return RunInnerTest<MountWatchInside>(argv[0], "MountWatchInside", "FollowsMountsAndUnmounts",
                                        [work] { return new MountWatchInside(work); });
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) {
  using namespace belvane::ui::testing;
  return RunTestsOrInnerRun(argc, argv, kInsideFlag, RunInside);
}
