#pragma once
// The kernel's mount table of this process, followed as it changes. /proc/self/mountinfo marks
// every mount and unmount with POLLPRI on a descriptor open on it, which a QSocketNotifier of
// type Exception waits for in the event loop: nothing is polled on a timer, and no mount is
// ever looked at, so one that does not answer cannot hold the window.
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

namespace belvane::ui {

class MountWatch {
 public:
  // Raises SystemError when the table cannot be opened.
  MountWatch();
  ~MountWatch();
  MountWatch(const MountWatch&) = delete;
  MountWatch& operator=(const MountWatch&) = delete;

  // The table as it stands now, read whole from its start; raises SystemError.
  std::string Table() const;
  // Lets the notices go, for a table that could no longer be read.
  void Stop();

  // The table has changed since the last notice or since the watch began.
  std::function<void()> Changed;

 private:
  int descriptor_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace belvane::ui
