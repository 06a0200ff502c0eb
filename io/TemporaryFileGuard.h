#pragma once
// Keeps writers from starting to write through a temporary file while a reader looks at it.
#include "io/Place.h"

namespace belvane {

// A path whose name is not a writer's temporary name (IsWritersTemporaryName) is left alone.
// For one that is, the folder's writer turn (WriterTurn) is looked at without waiting: while
// another writer holds it, HeldByAnotherWriter says so; otherwise a shared hold on it is kept
// until the guard is destroyed, so no writer begins meanwhile (one that wants to waits those
// moments).
class TemporaryFileGuard {
 public:
  explicit TemporaryFileGuard(const Place& path);
  ~TemporaryFileGuard();
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

  bool HeldByAnotherWriter() const { return heldByAnother_; }

 private:
  int folder_ = -1;
  int temporary_ = -1;
  bool heldByAnother_ = false;
};

}  // namespace belvane
