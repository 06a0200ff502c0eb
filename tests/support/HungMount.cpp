/*
 * Runs programs in mount namespaces of their own through unshare, and mounts a FUSE file system
 * there that gets no answers. The WhyNo functions tell beforehand whether this can work. A test
 * starts itself again with RunInPrivateMounts, and that second run calls StartHungDaemon, whose
 * child mounts and then sleeps. WaitOrKill bounds the wait, so a run stuck on the mount cannot
 * block its caller for good.
 */
#include "tests/support/HungMount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace belvane::testing {
namespace {

constexpr const char* kUnshare = "/usr/bin/unshare";

}  // namespace

std::optional<std::string> WhyNoPrivateMounts() {
  if (::geteuid() != 0) return "mounting in a private namespace needs root";
  if (::access(kUnshare, X_OK) != 0) return std::string(kUnshare) + " (util-linux) is not installed";
  // Root alone may not be enough, in a container for example, so a real namespace is tried with a
  // command that does nothing.
  const ProcessResult trial =
      RunProcess(kUnshare, {"--mount", "--propagation", "private", "--", "/bin/true"});
  if (trial.exitCode != 0) return "no private mount namespace here: " + trial.err;
  return std::nullopt;
}

ProcessResult RunAfterMounting(const std::string& mounts, const std::string& executable,
                               const std::vector<std::string>& args, const ProcessOptions& options) {
  // The command and its arguments come to the shell as its own, never read as shell words.
  std::vector<std::string> line{
      "--mount", "--propagation", "private", "sh", "-c", mounts + " && exec \"$0\" \"$@\"", executable};
  // After sh -c the word behind the script becomes $0 and the rest $1 onwards, so an argument "a
  // b" arrives as one word. The && keeps the command from running when a mount fails.
  line.insert(line.end(), args.begin(), args.end());
  return RunProcess(kUnshare, line, options);
}

std::optional<std::string> WhyNoHungMount() {
  if (auto why = WhyNoPrivateMounts()) return why;
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse to mount a FUSE file system with";
  return std::nullopt;
}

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
    // The descriptor in the mount options must stay open for the mount to hang; closing it would
    // end the connection and fail the waiting requests. The loop is needed because pause returns
    // after a handled signal.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  int error = -1;
  const bool told = daemon > 0 && ::read(ready[0], &error, sizeof error) == sizeof error;
  ::close(ready[0]);
  if (told && error == 0) return daemon;
  std::printf("cannot mount a FUSE file system here: %s\n", told ? std::strerror(error) : "no answer");
  // A child that reported an error exits by itself, so it is only reaped here.
  if (daemon > 0) ::waitpid(daemon, nullptr, 0);
  return -1;
}

std::string ThisProgram() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating zero, so the length bounds the string; a failure gives an empty
  // one.
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::optional<int> RunInPrivateMounts(const std::vector<std::string>& args, const ProcessOptions& options,
                                      std::chrono::seconds limit) {
  // The path is looked up here, before unshare starts, because /proc/self/exe names whichever
  // program reads it.
  std::vector<std::string> command{"--mount", "--propagation", "private", "--", ThisProgram()};
  command.insert(command.end(), args.begin(), args.end());
  return WaitOrKill(StartProcess(kUnshare, command, options), limit);
}

std::optional<int> WaitOrKill(pid_t child, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(child, SIGKILL);
  WaitForProcess(child);
  return std::nullopt;
}

}  // namespace belvane::testing
