/*
 * Starts a child process in a given folder, waits for it and turns an unexpected exit status into
 * an exception. The runners share one path: put the folder in the options, start the child, reap
 * it, then hand its status to RequireStatus. They differ in what else they take from the run: a
 * time limit, the kernel's memory figure or the captured output. The stack limit has to be raised
 * before a child starts, since children inherit it.
 */
#include "bench/Spawn.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "bench/Measure.h"
#include "tests/support/RunProcess.h"

namespace belvane::bench {
namespace {

// Only the first argument is kept, so a call with 100 000 names still gives a message as short as
// "belvane-cli write exited with 1, not 0".
std::string Described(const std::string& executable, const std::vector<std::string>& args) {
  return args.empty() ? executable : executable + " " + args.front();
}

void RequireStatus(const std::string& executable, const std::vector<std::string>& args, int status,
                   int wanted) {
  if (status != wanted)
    throw std::runtime_error(Described(executable, args) + " exited with " + std::to_string(status) +
                             ", not " + std::to_string(wanted));
}

// Whether `child` ended within `seconds`; it is not reaped. A process descriptor is polled,
// so the wait ends the moment the child does, with no signal handler to install.
bool EndsWithin(pid_t child, double seconds) {
  // A child that has already ended stays a zombie until it is reaped, so its descriptor still
  // opens and the poll returns at once.
  const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (descriptor < 0) throw std::runtime_error(std::string("pidfd_open failed: ") + std::strerror(errno));
  pollfd watched{descriptor, POLLIN, 0};
  // Rounded up, so that 0.0004 s becomes 1 ms and not 0, which would make poll return without
  // waiting.
  const int milliseconds = static_cast<int>(std::ceil(seconds * 1000));
  int ready;
  while ((ready = ::poll(&watched, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  ::close(descriptor);
  if (ready < 0) throw std::runtime_error(std::string("poll failed: ") + std::strerror(errno));
  return ready > 0;
}

}  // namespace

void MakeRoomForArguments() {
  constexpr rlim_t kWanted = rlim_t{64} << 20;
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0) return;
  // Only the soft limit moves, and only upwards: 8 MiB becomes 64 MiB under an unlimited hard
  // limit, but 32 MiB when the hard limit is 32 MiB.
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kWanted) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
    ::setrlimit(RLIMIT_STACK, &limit);
  }
}

std::vector<std::string> Prefixed(std::vector<std::string> args, const std::vector<std::string>& names) {
  args.insert(args.end(), names.begin(), names.end());
  return args;
}

void RunOrFail(const std::string& executable, const std::vector<std::string>& args,
               const std::string& folder) {
  testing::ProcessOptions options;
  options.cwd = folder;
  const int status = testing::WaitForProcess(testing::StartProcess(executable, args, options));
  RequireStatus(executable, args, status, 0);
}

void RunWithin(const std::string& executable, const std::vector<std::string>& args, const std::string& folder,
               int status, double seconds) {
  testing::ProcessOptions options;
  options.cwd = folder;
  const pid_t child = testing::StartProcess(executable, args, options);
  if (!EndsWithin(child, seconds)) {
    ::kill(child, SIGKILL);
    // Reaped although its status is of no use, or the killed child would stay a zombie.
    testing::WaitForProcess(child);
    throw OverTime(Described(executable, args) + " ran past " + FormatSeconds(seconds));
  }
  RequireStatus(executable, args, testing::WaitForProcess(child), status);
}

std::size_t PeakMemoryOf(const std::string& executable, const std::vector<std::string>& args,
                         const std::string& folder, int status) {
  testing::ProcessOptions options;
  options.cwd = folder;
  const pid_t child = testing::StartProcess(executable, args, options);
  int wait = 0;
  rusage usage{};
  pid_t reaped;
  // wait4 gives the usage of the child it reaps; getrusage over all children would give the
  // largest peak of any run so far.
  while ((reaped = ::wait4(child, &wait, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (reaped != child) throw std::runtime_error(std::string("wait4 failed: ") + std::strerror(errno));
  // A child ended by a signal counts as 128 plus the signal's number, as in a shell: SIGKILL, 9,
  // gives 137.
  RequireStatus(executable, args, WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait), status);
  // Linux gives the peak in KiB.
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

namespace {

testing::ProcessResult ResultOf(const std::string& executable, const std::vector<std::string>& args,
                                const std::string& folder, int status) {
  testing::ProcessOptions options;
  options.cwd = folder;
  testing::ProcessResult result = testing::RunProcess(executable, args, options);
  RequireStatus(executable, args, result.exitCode, status);
  return result;
}

}  // namespace

std::string OutputOf(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& folder) {
  return ResultOf(executable, args, folder, 0).out;
}

std::string ErrorsOf(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& folder, int status) {
  return ResultOf(executable, args, folder, status).err;
}

}  // namespace belvane::bench
