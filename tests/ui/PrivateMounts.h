#pragma once
// What the window tests that mount file systems share. Such a test runs its own program again
// under `unshare --mount --propagation private`, so what the inner run mounts is seen by
// nothing outside it and goes with it; the inner run logs to a file the outer test reports.
// The FUSE mount whose daemon never reads a request is tests/support/HungMount.h's.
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

#include "tests/support/HungMount.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {

using belvane::testing::StartHungDaemon;
using belvane::testing::ThisProgram;

// Set for the inner run, which must never start another.
inline constexpr const char* kInsideMark = "BELVANE_INSIDE_PRIVATE_MOUNTS";
// The inner run's exit status when what it mounts cannot be mounted here.
inline constexpr int kCannotMount = 77;
// Far beyond the few answer limits an inner run waits out; only a hang reaches it.
inline constexpr auto kHangLimit = std::chrono::seconds(120);

// Why this machine gives the test no private mount namespace to mount in, or nothing.
inline std::optional<std::string> WhyNoPrivateMounts() {
  if (!qEnvironmentVariableIsEmpty(kInsideMark)) return "already inside the namespace";
  return belvane::testing::WhyNoPrivateMounts();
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
  args.insert(args.begin(), flag);
  args.push_back(log);
  belvane::testing::ProcessOptions options;
  options.cwd = folder;
  options.env = {{"QT_QPA_PLATFORM", "offscreen"}, {kInsideMark, "1"}};
  InnerRun run;
  run.status = belvane::testing::RunInPrivateMounts(args, options, kHangLimit);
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

// Ends the daemon, which aborts its mount and every wait on it, then takes the mount away.
inline void EndHungDaemon(pid_t daemon, const std::string& mountPoint) {
  ::kill(daemon, SIGKILL);
  ::waitpid(daemon, nullptr, 0);
  ::umount2(mountPoint.c_str(), MNT_DETACH);
}

}  // namespace belvane::ui::testing
