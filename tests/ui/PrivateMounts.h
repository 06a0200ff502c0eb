#pragma once
// What the window tests that mount file systems share. Such a test runs its own program again
// under `unshare --mount --propagation private`, so what the inner run mounts is seen by
// nothing outside it and goes with it; the inner run logs to a file the outer test reports.
// Also a FUSE mount whose daemon never reads a request, so every look at it waits.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {

inline constexpr const char* kUnshare = "/usr/bin/unshare";
// Set for the inner run, which must never start another.
inline constexpr const char* kInsideMark = "BELVANE_INSIDE_PRIVATE_MOUNTS";
// The inner run's exit status when what it mounts cannot be mounted here.
inline constexpr int kCannotMount = 77;
// Far beyond the few answer limits an inner run waits out; only a hang reaches it.
inline constexpr auto kHangLimit = std::chrono::seconds(120);

// Why this machine gives the test no private mount namespace to mount in, or nothing.
inline std::optional<std::string> WhyNoPrivateMounts() {
  if (!qEnvironmentVariableIsEmpty(kInsideMark)) return "already inside the namespace";
  if (::geteuid() != 0) return "mounting in a private namespace needs root";
  if (::access(kUnshare, X_OK) != 0) return std::string(kUnshare) + " (util-linux) is not installed";
  const auto trial =
      belvane::testing::RunProcess(kUnshare, {"--mount", "--propagation", "private", "--", "/bin/true"});
  if (trial.exitCode != 0) return "no private mount namespace here: " + trial.err;
  return std::nullopt;
}

inline std::string ThisProgram() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The inner run's outcome: its exit status (nothing when it hung and was killed) and its log.
struct InnerRun {
  std::optional<int> status;
  std::string log;
};

// Runs this program again in a private mount namespace as `ThisProgram() flag args... LOG`,
// in `folder`, offscreen, and waits up to the hang limit.
inline InnerRun RunInPrivateMounts(const char* flag, std::vector<std::string> args,
                                   const std::string& folder) {
  const std::string log = folder + "/inside.log";
  std::vector<std::string> command{"--mount", "--propagation", "private", "--", ThisProgram(), flag};
  command.insert(command.end(), args.begin(), args.end());
  command.push_back(log);
  belvane::testing::ProcessOptions options;
  options.cwd = folder;
  options.env = {{"QT_QPA_PLATFORM", "offscreen"}, {kInsideMark, "1"}};
  const pid_t child = belvane::testing::StartProcess(kUnshare, command, options);
  InnerRun run;
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  while (!run.status && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child)
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!run.status) {
    ::kill(child, SIGKILL);
    belvane::testing::WaitForProcess(child);
  }
  run.log = belvane::testing::ReadWholeFile(log);
  return run;
}

// In the inner run: its output goes to the log `path`; false when it cannot.
inline bool LogTo(const char* path) {
  const int log = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) return false;
  ::dup2(log, STDOUT_FILENO);
  ::dup2(log, STDERR_FILENO);
  ::close(log);
  return true;
}

// In the inner run: runs only the test `make` gives, named `suite`.`name`, since the outer
// test would start this run again.
template <class Fixture>
int RunInnerTest(char* program, const char* suite, const char* name, std::function<Fixture*()> make) {
  ::testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__, std::move(make));
  std::string filter = std::string("--gtest_filter=") + suite + "." + name;
  char* innerArgv[] = {program, filter.data(), nullptr};
  const int result = RunWindowTests(2, innerArgv);
  std::fflush(stdout);
  return result;
}

// A mounting test's main: the inner run when started as `PROGRAM flag ARGUMENT LOG`, else the
// tests themselves.
inline int RunTestsOrInnerRun(int argc, char** argv, const char* flag, int (*innerRun)(char** argv)) {
  if (argc == 4 && std::strcmp(argv[1], flag) == 0) return innerRun(argv);
  return RunWindowTests(argc, argv);
}

// A child that mounts a FUSE file system at `mountPoint` and then never reads a request, so
// every look at the mount waits; it ends with its parent. The child's pid, or -1 with the
// reason printed.
inline pid_t StartHungDaemon(const std::string& mountPoint) {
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

// Ends the daemon, which aborts its mount and every wait on it, then takes the mount away.
inline void EndHungDaemon(pid_t daemon, const std::string& mountPoint) {
  ::kill(daemon, SIGKILL);
  ::waitpid(daemon, nullptr, 0);
  ::umount2(mountPoint.c_str(), MNT_DETACH);
}

}  // namespace belvane::ui::testing
