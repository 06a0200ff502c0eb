#pragma once
// What each thread is asking of the disk now, and since when, so that a thread which never
// touches the disk can tell when the disk has stopped answering. The POSIX file services mark
// each of their calls that may wait on the disk (DiskCall); a front end names the file it is
// working on (DiskSubject); a watcher (StartDiskWatcher) looks at both. A wait for another
// writer's lock is not marked: that is a writer's time, not the disk's.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace belvane {

// Marks one call to the disk on this thread for as long as it lives: `operation`, a name that
// lives as long as the program, and the moment it began. A mark made within another counts
// as part of it.
class DiskCall {
 public:
  explicit DiskCall(const char* operation) noexcept;
  ~DiskCall();
  DiskCall(const DiskCall&) = delete;
  DiskCall& operator=(const DiskCall&) = delete;
};

// Names the file (or folder) this thread works on, for as long as it lives; the name given
// before comes back after.
class DiskSubject {
 public:
  explicit DiskSubject(std::string subject);
  ~DiskSubject();
  DiskSubject(const DiskSubject&) = delete;
  DiskSubject& operator=(const DiskSubject&) = delete;

 private:
  std::string before_;
};

// The call that has waited longest of those in flight now.
struct DiskStall {
  // What its thread named; empty where it named nothing.
  std::string Subject;
  const char* Operation = "";
  std::chrono::milliseconds Lasted{0};
};

// Nothing when no call is in flight.
std::optional<DiskStall> LongestDiskCall();

// Whether a call in flight now has lasted `atLeast`. Reads nothing but atomics and the clock,
// so a signal handler may ask it.
bool DiskCallLasted(std::chrono::milliseconds atLeast) noexcept;

// Starts a thread that looks at the calls in flight a few times a second and, the first time
// one has lasted `after`, calls `stalled` with it, once, on that thread. The thread lives as
// long as the process, so a front end may leave it the signals its other threads block, and
// touches no disk itself; `stalled` should not either. False when no thread could be started.
bool StartDiskWatcher(std::chrono::milliseconds after, std::function<void(const DiskStall&)> stalled);

}  // namespace belvane
