#include "ui/MountWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/IoError.h"

namespace belvane::ui {
namespace {

constexpr const char* kMountTable = "/proc/self/mountinfo";

[[noreturn]] void ThrowSystemError() {
  const int error = errno;
  throw SystemError(error, MessageForErrno(error));
}

}  // namespace

MountWatch::MountWatch() {
  descriptor_ = ::open(kMountTable, O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0) ThrowSystemError();
  notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Exception);
  // The kernel clears the mark as it reports it, so each change is told once.
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    if (Changed) Changed();
  });
}

MountWatch::~MountWatch() {
  notifier_.reset();
  // Nothing was written through it: a failing close loses nothing.
  ::close(descriptor_);
}

std::string MountWatch::Table() const {
  // The kernel makes the table afresh for a read from its start.
  if (::lseek(descriptor_, 0, SEEK_SET) < 0) ThrowSystemError();
  std::string table;
  char block[16384];
  for (;;) {
    const ssize_t got = ::read(descriptor_, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowSystemError();
    if (got == 0) return table;
    table.append(block, static_cast<std::size_t>(got));
  }
}

void MountWatch::Stop() { notifier_->setEnabled(false); }

}  // namespace belvane::ui
