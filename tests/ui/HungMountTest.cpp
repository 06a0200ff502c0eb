// The window with a mount that never answers: a FUSE file system whose daemon mounts it and
// then reads no request, in a private mount namespace, so nothing outside the test sees it.
// The window must open without waiting for it, and choosing it must give the error box.
//
// The test runs this same program again under `unshare --mount` with --inside-hung-mount;
// there a child process mounts the file system and holds it, and the window is started
// offscreen beside it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "io/Paths.h"
#include "tests/support/HungMount.h"
#include "tests/support/RunProcess.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CommandLine.h"
#include "ui/DirectoryScan.h"
#include "ui/TimeLimit.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::TempDir;

constexpr const char* kInsideFlag = "--inside-hung-mount";
// Set for the inner run, which must never start another.
constexpr const char* kInsideMark = "BELVANE_INSIDE_HUNG_MOUNT";
// The inner run's exit status when the mount itself cannot be made here.
constexpr int kCannotMount = 77;
// Far beyond the few answer limits the inner run waits out; only a hang reaches it.
constexpr auto kHangLimit = std::chrono::seconds(120);

TEST(HungMountTest, TheWindowOpensAndAMountThatNeverAnswersGivesTheErrorBox) {
  if (!qEnvironmentVariableIsEmpty(kInsideMark)) GTEST_SKIP() << "already inside the namespace";
  if (const auto why = belvane::testing::WhyNoHungMount()) GTEST_SKIP() << *why;
  TempDir work;
  const std::string mountPoint = CanonicalDirectory(work.Path()) + "/hung";
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  const std::string log = work.File("inside.log");
  belvane::testing::ProcessOptions options;
  options.cwd = work.Path();
  options.env = {{"QT_QPA_PLATFORM", "offscreen"}, {kInsideMark, "1"}};
  const std::optional<int> status =
      belvane::testing::RunInPrivateMounts({kInsideFlag, mountPoint, log}, options, kHangLimit);
  const std::string said = belvane::testing::ReadWholeFile(log);
  ASSERT_TRUE(status) << "the window hung on the mount that does not answer:\n" << said;
  if (*status == kCannotMount) GTEST_SKIP() << said;
  EXPECT_EQ(*status, 0) << said;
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
  const int log = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) return 1;
  ::dup2(log, STDOUT_FILENO);
  ::dup2(log, STDERR_FILENO);
  const pid_t daemon = belvane::testing::StartHungDaemon(mountPoint);
  if (daemon < 0) return kCannotMount;
  ::testing::RegisterTest("HungMountInside", "OpensAndRefusesTheHungDrive", nullptr, nullptr, __FILE__,
                          __LINE__,
                          [mountPoint]() -> HungMountInside* { return new HungMountInside(mountPoint); });
  // Only the test registered here: the outer one would start this run again.
  char filter[] = "--gtest_filter=HungMountInside.*";
  char* innerArgv[] = {argv[0], filter, nullptr};
  const int result = RunWindowTests(2, innerArgv);
  // The daemon's end aborts the mount, so the threads still waiting on it end as well.
  ::kill(daemon, SIGKILL);
  ::waitpid(daemon, nullptr, 0);
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  std::fflush(stdout);
  return result;
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], belvane::ui::testing::kInsideFlag) == 0)
    return belvane::ui::testing::RunInside(argv);
  return belvane::ui::testing::RunWindowTests(argc, argv);
}
