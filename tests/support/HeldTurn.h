#pragma once
// Another writer's turn on a folder: an exclusive flock on the folder itself, as every writer
// takes it, held by this process until Release, or by a process of its own stopped in its
// turn, as a writer is that someone stopped with Ctrl+Z.
#include <sys/types.h>

#include <optional>
#include <string>

namespace belvane::testing {

class HeldTurn {
 public:
  // Locks the folder (or file) at `path`, which must exist; raises when it cannot.
  explicit HeldTurn(const std::string& path);
  ~HeldTurn();
  HeldTurn(const HeldTurn&) = delete;
  HeldTurn& operator=(const HeldTurn&) = delete;

  // Whether the kernel lists a process waiting for this lock (in /proc/locks).
  bool SomeoneWaits() const;
  void Release();

  // /proc/locks is where a waiting lock shows.
  static bool CanSeeWaiters();

 private:
  int descriptor_ = -1;
  ino_t inode_ = 0;
};

// A lock taken by a child process that then stops itself with SIGSTOP: the turn of a folder
// (or, where the turn falls back to it, the flock of its temporary file). The child is killed
// and reaped on destruction.
class StoppedHolder {
 public:
  // Locks the folder or file at `path`, which must exist; raises when it cannot.
  explicit StoppedHolder(const std::string& path);
  ~StoppedHolder();
  StoppedHolder(const StoppedHolder&) = delete;
  StoppedHolder& operator=(const StoppedHolder&) = delete;

  pid_t Pid() const { return pid_; }
  // Lets the holder go on: it lets go of the turn and ends; returns once it has.
  void Resume();

 private:
  pid_t pid_ = -1;
};

// A lock taken by a process of another user, as anyone who may open a folder can take it:
// util-linux's flock run through setpriv as `user` (with the group of that number and no
// other), which holds the folder (or file) at `path` until it is killed on destruction.
class ForeignHolder {
 public:
  // Raises when the lock is not held within a generous time.
  ForeignHolder(const std::string& path, unsigned user);
  ~ForeignHolder();
  ForeignHolder(const ForeignHolder&) = delete;
  ForeignHolder& operator=(const ForeignHolder&) = delete;

  pid_t Pid() const { return pid_; }

  // Why no such holder can be started here (not root, setpriv or flock missing); nothing
  // when one can.
  static std::optional<std::string> WhyNot();

 private:
  pid_t pid_ = -1;
};

}  // namespace belvane::testing
