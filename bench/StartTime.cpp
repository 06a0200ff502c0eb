#include "bench/StartTime.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/RunProcess.h"

namespace belvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

std::string FirstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The process's state letter, after the command name, which may itself hold spaces and ")".
char StateOf(pid_t process) {
  const std::string stat = FirstLineOf("/proc/" + std::to_string(process) + "/stat");
  const auto end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// The system call the main thread is in: its number, or -1 while it runs or cannot be told.
// Reading it needs the right to trace the process, which a parent has over its own child.
long SystemCallOf(pid_t process) {
  const std::string line = FirstLineOf("/proc/" + std::to_string(process) + "/syscall");
  if (line.empty()) throw std::runtime_error("cannot read /proc/PID/syscall of the started program");
  std::istringstream words(line);
  long number = -1;
  return words >> number ? number : -1;
}

bool WaitsForEvents(pid_t process) {
  if (StateOf(process) != 'S') return false;
  const long call = SystemCallOf(process);
  return call == SYS_poll || call == SYS_ppoll;
}

// VmHWM of /proc/PID/status, in kB there.
std::uint64_t PeakBytesOf(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    std::istringstream words(line.substr(6));
    std::uint64_t kilobytes = 0;
    if (words >> kilobytes) return kilobytes * 1024;
  }
  throw std::runtime_error("cannot read VmHWM of the started program from /proc/PID/status");
}

bool Exited(pid_t process) {
  int status = 0;
  return ::waitpid(process, &status, WNOHANG) == process;
}

void KillAndReap(pid_t process) {
  ::kill(process, SIGKILL);
  testing::WaitForProcess(process);
}

}  // namespace

IdleStart StartUntilIdle(const std::string& executable, const std::vector<std::string>& args,
                         double seconds) {
  const auto started = Clock::now();
  const pid_t child = testing::StartProcess(executable, args);
  const auto deadline = started + std::chrono::duration<double>(seconds);
  // A millisecond between looks is finer than anything the figure is read to.
  const timespec pause{0, 1000000};
  for (;;) {
    if (Exited(child)) throw std::runtime_error(executable + " exited before it was idle");
    bool idle = false;
    auto now = started;
    IdleStart figures;
    try {
      idle = WaitsForEvents(child);
      now = Clock::now();
      if (idle) figures.peakBytes = PeakBytesOf(child);
    } catch (...) {
      KillAndReap(child);
      throw;
    }
    if (idle) {
      KillAndReap(child);
      figures.seconds = std::chrono::duration<double>(now - started).count();
      return figures;
    }
    if (now > deadline) {
      KillAndReap(child);
      throw std::runtime_error(executable + " was not idle after " + std::to_string(seconds) + " s");
    }
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace belvane::bench
