#include "io/TemporaryFileGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/IoError.h"
#include "io/Paths.h"
#include "io/TemporaryName.h"

namespace belvane {
namespace {

// A shared hold on the lock of `name` in `folder` (AT_FDCWD, or an open folder's
// descriptor), a folder or a file; -1 when it is not there to hold. `held` says whether
// another holds the lock exclusively, as a writer does in its turn.
int HoldShared(int folder, const std::string& name, int flags, bool& held) {
  const int descriptor = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
  if (descriptor < 0) return -1;
  struct stat info {};
  const bool lockable = ::fstat(descriptor, &info) == 0 && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode));
  if (lockable && ::flock(descriptor, LOCK_SH | LOCK_NB) == 0) return descriptor;
  // Where the file system has no locks there is no turn to see.
  held = lockable && errno == EWOULDBLOCK;
  ::close(descriptor);
  return -1;
}

}  // namespace

TemporaryFileGuard::TemporaryFileGuard(const Place& path) {
  if (!IsWritersTemporaryName(NameOf(path))) return;
  // A writer's turn is the lock on its folder, or on a network file system the lock on the
  // folder's "~temporary.vqf", whichever name it writes through: both are looked at. A link
  // at the temporary name is not followed, and a pipe not waited for.
  HeldDescriptor open;
  try {
    if (path.In) open = path.In->Descriptor();
  } catch (const Error&) {
    // The reading that follows says why.
    return;
  }
  const int at = open ? open->Get() : AT_FDCWD;
  const std::string folder = path.In ? "." : DirectoryOf(path.Name);
  folder_ = HoldShared(at, folder, O_DIRECTORY, heldByAnother_);
  if (heldByAnother_) return;
  temporary_ =
      HoldShared(at, path.In ? kTemporaryName : JoinPath(folder, kTemporaryName), O_NOFOLLOW, heldByAnother_);
}

TemporaryFileGuard::~TemporaryFileGuard() {
  for (const int descriptor : {folder_, temporary_})
    if (descriptor >= 0) ::close(descriptor);
}

}  // namespace belvane
