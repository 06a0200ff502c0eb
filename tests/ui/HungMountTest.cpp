// The window with a mount that never answers: a FUSE file system whose daemon mounts it and
// then reads no request, in a private mount namespace, so nothing outside the test sees it.
// The window must open without waiting for it, and choosing it must give the error box.
//
// The test runs this same program again under `unshare --mount` with --inside-hung-mount;
// there a child process mounts the file system and holds it, and the window is started
// offscreen beside it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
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
#include "tests/support/RunProcess.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CommandLine.h"
#include "ui/DirectoryScan.h"
#include "ui/TimeLimit.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::TempDir;

constexpr const char* kInsideFlag = "--inside-hung-mount";
constexpr const char* kUnshare = "/usr/bin/unshare";
// Set for the inner run, which must never start another.
constexpr const char* kInsideMark = "BELVANE_INSIDE_HUNG_MOUNT";
// The inner run's exit status when the mount itself cannot be made here.
constexpr int kCannotMount = 77;
// Far beyond the few answer limits the inner run waits out; only a hang reaches it.
constexpr auto kHangLimit = std::chrono::seconds(120);

std::string ThisProgram() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// Waits for `child` up to the hang limit, then kills it; nothing (and 128 + SIGKILL) when it
// had to be killed.
std::optional<int> WaitOrKill(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(child, SIGKILL);
  belvane::testing::WaitForProcess(child);
  return std::nullopt;
}

TEST(HungMountTest, TheWindowOpensAndAMountThatNeverAnswersGivesTheErrorBox) {
  if (!qEnvironmentVariableIsEmpty(kInsideMark)) GTEST_SKIP() << "already inside the namespace";
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system in a private namespace needs root";
  if (::access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "no /dev/fuse to mount a FUSE file system with";
  if (::access(kUnshare, X_OK) != 0) GTEST_SKIP() << kUnshare << " (util-linux) is not installed";
  const auto trial =
      belvane::testing::RunProcess(kUnshare, {"--mount", "--propagation", "private", "--", "/bin/true"});
  if (trial.exitCode != 0) GTEST_SKIP() << "no private mount namespace here: " << trial.err;
  TempDir work;
  const std::string mountPoint = CanonicalDirectory(work.Path()) + "/hung";
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  const std::string log = work.File("inside.log");
  belvane::testing::ProcessOptions options;
  options.cwd = work.Path();
  options.env = {{"QT_QPA_PLATFORM", "offscreen"}, {kInsideMark, "1"}};
  const pid_t child = belvane::testing::StartProcess(
      kUnshare, {"--mount", "--propagation", "private", "--", ThisProgram(), kInsideFlag, mountPoint, log},
      options);
  const std::optional<int> status = WaitOrKill(child);
  const std::string said = belvane::testing::ReadWholeFile(log);
  ASSERT_TRUE(status) << "the window hung on the mount that does not answer:\n" << said;
  if (*status == kCannotMount) GTEST_SKIP() << said;
  EXPECT_EQ(*status, 0) << said;
  // The mount lived only in the namespace, which ended with the run.
  EXPECT_EQ(belvane::testing::Names(mountPoint), std::vector<std::string>{});
}

// Inside the namespace.

// A child that mounts a FUSE file system at `mountPoint` and then never reads a request, so
// every look at the mount waits; it ends with its parent. The child's pid, or -1 with the
// reason printed.
pid_t StartHungDaemon(const std::string& mountPoint) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t daemon = ::fork();
  if (daemon == 0) {
    ::close(ready[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int error = 0;
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
      error = errno;
    } else {
      const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=0,group_id=0";
      if (::mount("belvane-hung", mountPoint.c_str(), "fuse.belvane-hung", MS_NOSUID | MS_NODEV,
                  options.c_str()) != 0)
        error = errno;
    }
    if (::write(ready[1], &error, sizeof error) != sizeof error) ::_exit(1);
    if (error != 0) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  int error = -1;
  const bool told = daemon > 0 && ::read(ready[0], &error, sizeof error) == sizeof error;
  ::close(ready[0]);
  if (told && error == 0) return daemon;
  std::printf("cannot mount a FUSE file system here: %s\n", told ? std::strerror(error) : "no answer");
  if (daemon > 0) ::waitpid(daemon, nullptr, 0);
  return -1;
}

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
  const pid_t daemon = StartHungDaemon(mountPoint);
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
