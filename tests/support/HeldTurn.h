#pragma once
// Another writer's turn on a folder: an exclusive flock on a file, as every writer takes it on
// the folder's temporary file, held until Release.
#include <sys/types.h>

#include <string>

namespace belvane::testing {

class HeldTurn {
 public:
  // Locks the file at `path`, which must exist; raises when it cannot.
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

}  // namespace belvane::testing
