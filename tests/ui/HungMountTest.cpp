// The window with a mount that never answers: a FUSE file system whose daemon mounts it and
// then reads no request, in a private mount namespace, so nothing outside the test sees it.
// The window must open without waiting for it, and choosing it must give the error box.
//
// The test runs this same program again under `unshare --mount` with --inside-hung-mount;
// there a child process mounts the file system and holds it, and the window is started
// offscreen beside it.
#include <sys/stat.h>

#include <chrono>

#include "io/Paths.h"
#include "tests/ui/PrivateMounts.h"
#include "ui/CommandLine.h"
#include "ui/DirectoryScan.h"
#include "ui/TimeLimit.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::TempDir;

constexpr const char* kInsideFlag = "--inside-hung-mount";

TEST(HungMountTest, TheWindowOpensAndAMountThatNeverAnswersGivesTheErrorBox) {
  if (const auto why = WhyNoPrivateMounts()) GTEST_SKIP() << *why;
  if (::access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "no /dev/fuse to mount a FUSE file system with";
  TempDir work;
  const std::string mountPoint = CanonicalDirectory(work.Path()) + "/hung";
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  const InnerRun inner = RunInPrivateMounts(kInsideFlag, {mountPoint}, work.Path());
  ASSERT_TRUE(inner.status) << "the window hung on the mount that does not answer:\n" << inner.log;
  if (*inner.status == kCannotMount) GTEST_SKIP() << inner.log;
  EXPECT_EQ(*inner.status, 0) << inner.log;
  // The mount lived only in the namespace, which ended with the run.
  EXPECT_EQ(belvane::testing::Names(mountPoint), std::vector<std::string>{});
}

// Inside the namespace.

class HungMountInside : public WindowTest {
 public:
  explicit HungMountInside(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {}

  void TestBody() override {
    const auto started = std::chrono::steady_clock::now();
    form = ShowMainWindow(*application, "");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Nothing waited for the mount: a single wait for it would have taken this long.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kAnswerLimit) << "the window waited to open";
    EXPECT_TRUE(boxes.empty());
    const std::string shown = form->DirectoryListBox1->Directory();
    ASSERT_FALSE(shown.empty());
    DriveComboBox& drives = *form->DriveComboBox1;
    const QString shownDrive = drives.currentText();
    int hung = -1;
    for (std::size_t row = 0; row < drives.Volumes().size(); ++row)
      if (drives.Volumes()[row].MountPoint == mountPoint_) hung = static_cast<int>(row);
    ASSERT_GE(hung, 0) << "the hung mount is not among the drives";

    // The box goes back to the drive shown, so the same drive can be chosen again.
    drives.setCurrentIndex(hung);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Belvane 0.04");
    EXPECT_EQ(boxes[0].text, "I/O error 110.");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(drives.currentText(), shownDrive);
    EXPECT_EQ(form->DirectoryListBox1->Directory(), shown);
    EXPECT_EQ(form->FileListBox1->Directory(), shown);

    // Started inside the mount, the window says so once and opens on the folder above it.
    boxes.clear();
    form = std::make_unique<TForm1>(*application, mountPoint_ + "/album");
    form->show();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "I/O error 110.");
    EXPECT_EQ(form->DirectoryListBox1->Directory(), DirectoryOf(mountPoint_));
  }

 private:
  std::string mountPoint_;
};

int RunInside(char** argv) {
  const std::string mountPoint = argv[2];
  if (!LogTo(argv[3])) return 1;
  const pid_t daemon = StartHungDaemon(mountPoint);
  if (daemon < 0) return kCannotMount;
  const int result = RunInnerTest<HungMountInside>(argv[0], "HungMountInside", "OpensAndRefusesTheHungDrive",
                                                   [mountPoint] { return new HungMountInside(mountPoint); });
  EndHungDaemon(daemon, mountPoint);
  return result;
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) {
  using namespace belvane::ui::testing;
  return RunTestsOrInnerRun(argc, argv, kInsideFlag, RunInside);
}
