/*
 * Holds an exclusive flock in one of three ways: on a descriptor of this process, in a forked
 * child stopped by SIGSTOP, or in a process run as another user. Each constructor returns once the
 * lock has been taken and throws otherwise. Destruction closes the descriptor or kills and reaps
 * the process, which frees the lock. Holders and waiters are found in /proc/locks by inode number.
 */
#include "tests/support/HeldTurn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/RunProcess.h"

namespace belvane::testing {
namespace {

constexpr const char* kLocks = "/proc/locks";
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kFlock = "/usr/bin/flock";
constexpr const char* kSleep = "/bin/sleep";
// Far beyond the moment a process needs to start and take a free lock.
constexpr auto kHoldLimit = std::chrono::seconds(20);

// Whether /proc/locks lists `pid` holding a flock of `inode`.
bool Holds(pid_t pid, ino_t inode) {
  std::ifstream locks(kLocks);
  // The spaces and the colon make whole numbers match: pid 123 is sought as " 123 ", which does
  // not occur in " 1234 ".
  const std::string holder = " " + std::to_string(pid) + " ";
  const std::string lockedInode = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    // An arrow marks a lock still waited for, so a queued process is not taken for the holder.
    if (line.find("-> ") == std::string::npos && line.find("FLOCK") != std::string::npos &&
        line.find(holder) != std::string::npos && line.find(lockedInode) != std::string::npos)
      return true;
  }
  return false;
}

// A folder and a file alike: a read-only descriptor is enough for flock.
int OpenForLock(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

}  // namespace

HeldTurn::HeldTurn(const std::string& path) : descriptor_(OpenForLock(path)) {
  struct stat info {};
  // Without LOCK_NB this flock waits until the lock is free. The destructor does not run for a
  // constructor that throws, so Release must close the descriptor first.
  if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX) != 0 || ::fstat(descriptor_, &info) != 0) {
    Release();
    throw std::runtime_error("cannot take the turn of " + path);
  }
  inode_ = info.st_ino;
}

HeldTurn::~HeldTurn() { Release(); }

bool HeldTurn::SomeoneWaits() const {
  std::ifstream locks(kLocks);
  const std::string suffix = ":" + std::to_string(inode_) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("-> FLOCK") != std::string::npos && line.find(suffix) != std::string::npos) return true;
  }
  return false;
}

void HeldTurn::Release() {
  if (descriptor_ >= 0) ::close(descriptor_);
  // Makes a second call harmless: the destructor after an explicit Release must not close a number
  // that may since belong to another file.
  descriptor_ = -1;
}

bool HeldTurn::CanSeeWaiters() { return ::access(kLocks, R_OK) == 0; }

StoppedHolder::StoppedHolder(const std::string& path) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only calls that are safe in a child of a process with threads.
    const int descriptor = OpenForLock(path);
    const char taken = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0 ? 'y' : 'n';
    if (::write(ready[1], &taken, 1) != 1 || taken != 'y') ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  ::close(ready[1]);
  char taken = 'n';
  // The parent's write end is closed by now, so a child that dies without writing ends this read
  // with 0 bytes instead of blocking it.
  const bool told = pid_ > 0 && ::read(ready[0], &taken, 1) == 1;
  ::close(ready[0]);
  int status = 0;
  // The byte says the lock is taken, not that the child has stopped; WUNTRACED makes waitpid
  // report the stop as well.
  if (!told || taken != 'y' || ::waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) {
    // After a failed fork pid_ is -1, and kill with -1 would signal every process this one may
    // signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    throw std::runtime_error("no process could take and hold the turn of " + path);
  }
}

StoppedHolder::~StoppedHolder() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void StoppedHolder::Resume() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  int status = 0;
  // The child exits right after it wakes, which closes its descriptor, so once it is reaped the
  // lock is free.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

ForeignHolder::ForeignHolder(const std::string& path, unsigned user) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot look at " + path);
  const std::string id = std::to_string(user);
  // Without a fork of its own, the process that takes the lock is the one that sleeps.
  pid_ = StartProcess(kSetpriv, {"--reuid=" + id, "--regid=" + id, "--clear-groups", kFlock, "--no-fork",
                                 "--exclusive", path, kSleep, "600"});
  const auto deadline = std::chrono::steady_clock::now() + kHoldLimit;
  // The lock can only be seen from outside, so /proc/locks is polled every 10 ms for this pid and
  // inode.
  while (!Holds(pid_, info.st_ino)) {
    int status = 0;
    // WNOHANG notices a process that has already ended, so a refused start fails at once and not
    // after the full hold limit.
    if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, &status, WNOHANG) == pid_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      throw std::runtime_error("user " + id + " could not take the lock of " + path);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ForeignHolder::~ForeignHolder() {
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::optional<std::string> ForeignHolder::WhyNot() {
  if (::geteuid() != 0) return "taking a lock as another user needs root";
  for (const char* program : {kSetpriv, kFlock, kSleep})
    if (::access(program, X_OK) != 0) return std::string(program) + " (util-linux) is not installed";
  if (::access(kLocks, R_OK) != 0) return std::string(kLocks) + " cannot be read here";
  return std::nullopt;
}

}  // namespace belvane::testing
