#include "io/Folder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include "io/Directories.h"
#include "io/DiskWatch.h"
#include "io/IoError.h"
#include "io/Paths.h"

namespace belvane {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr std::size_t kMostOpenFolders = 128;

std::mutex& OpenMutex() {
  static std::mutex mutex;
  return mutex;
}

// The folders holding a descriptor, the most recently used first.
std::list<Folder*>& OpenFolders() {
  static std::list<Folder*> folders;
  return folders;
}

std::size_t& Budget() {
  static std::size_t budget = [] {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMostOpenFolders;
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 1, kMostOpenFolders);
  }();
  return budget;
}

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// `parent` is -1 for a folder opened by its path, links followed; else `name` is opened in
// it, never through a link. The descriptor, or the error negated.
int OpenOnce(int parent, const std::string& name) {
  const DiskCall call("open");
  for (;;) {
    const int descriptor = parent < 0 ? ::open(name.c_str(), kFolderFlags)
                                      : ::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (descriptor >= 0) return descriptor;
    if (errno != EINTR) return -errno;
  }
}

// Closes the descriptor and raises when its status cannot be had.
FileIdentity IdentityOf(int descriptor) {
  struct stat info {};
  const DiskCall call("fstat");
  if (::fstat(descriptor, &info) != 0) {
    const int error = errno;
    ::close(descriptor);
    ThrowErrno(error);
  }
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

FolderDescriptor::~FolderDescriptor() {
  const DiskCall call("close");
  ::close(descriptor_);
}

std::size_t OpenFolderBudget() {
  const std::lock_guard<std::mutex> lock(OpenMutex());
  return Budget();
}

void SetOpenFolderBudget(std::size_t budget) {
  const std::lock_guard<std::mutex> lock(OpenMutex());
  Budget() = std::max<std::size_t>(budget, 1);
}

FolderPtr Folder::OpenNamed(const std::string& path) {
  FolderPtr folder(new Folder(nullptr, path, path));
  folder->OpenFirst(nullptr);
  return folder;
}

FolderPtr Folder::OpenWithin(const FolderPtr& parent, const std::string& name) {
  const HeldDescriptor held = parent->Descriptor();
  FolderPtr folder(new Folder(parent, name, JoinPath(parent->Path(), name)));
  folder->OpenFirst(held);
  return folder;
}

Folder::Folder(FolderPtr parent, std::string name, std::string path)
    : parent_(std::move(parent)), name_(std::move(name)), path_(std::move(path)) {}

Folder::~Folder() {
  {
    const std::lock_guard<std::mutex> lock(OpenMutex());
    if (listed_) OpenFolders().erase(used_);
  }
  // A deep chain of parents is let go of one by one, never by a recursion as deep as the tree.
  FolderPtr parent = std::move(parent_);
  while (parent && parent.use_count() == 1) {
    FolderPtr grandparent = std::move(parent->parent_);
    parent = std::move(grandparent);
  }
}

void Folder::OpenFirst(const HeldDescriptor& parent) {
  const int descriptor = OpenDescriptor(parent);
  if (descriptor < 0) {
    if (!parent) ThrowLookupError(-descriptor, name_);
    ThrowErrno(-descriptor);
  }
  identity_ = IdentityOf(descriptor);
  Adopt(std::make_shared<const FolderDescriptor>(descriptor));
}

// Where the process has run out of descriptors, the least recently used folder lets go of
// its own, and the open is tried again. The descriptor, or the error negated.
int Folder::OpenDescriptor(const HeldDescriptor& parent) {
  for (;;) {
    const int descriptor = OpenOnce(parent ? parent->Get() : -1, name_);
    if (descriptor >= 0 || !OutOfDescriptors(-descriptor)) return descriptor;
    std::vector<HeldDescriptor> released;
    const std::lock_guard<std::mutex> lock(OpenMutex());
    if (!LetGoOfLeastUsed(released)) return descriptor;
  }
}

HeldDescriptor Folder::HeldNow() {
  const std::lock_guard<std::mutex> lock(OpenMutex());
  if (descriptor_) OpenFolders().splice(OpenFolders().begin(), OpenFolders(), used_);
  return descriptor_;
}

HeldDescriptor Folder::Descriptor() {
  if (HeldDescriptor held = HeldNow()) return held;
  // The folders let go of on the way up from this one, up to the first still held.
  std::vector<Folder*> closed{this};
  HeldDescriptor base;
  for (Folder* above = parent_.get(); above && !base; above = above->parent_.get()) {
    base = above->HeldNow();
    if (!base) closed.push_back(above);
  }
  for (auto folder = closed.rbegin(); folder != closed.rend(); ++folder) base = (*folder)->Reopen(base);
  return base;
}

// Nothing, a link, anything but a folder, or another folder at its name: not the folder first
// opened, which may have moved anywhere since.
HeldDescriptor Folder::Reopen(const HeldDescriptor& parent) {
  const int descriptor = OpenDescriptor(parent);
  if (descriptor < 0) {
    const int error = -descriptor;
    if (error == ELOOP || error == ENOTDIR || error == ENOENT) throw IoError(messages::kFolderMoved);
    if (!parent) ThrowLookupError(error, name_);
    ThrowErrno(error);
  }
  if (IdentityOf(descriptor) != identity_) {
    ::close(descriptor);
    throw IoError(messages::kFolderMoved);
  }
  return Adopt(std::make_shared<const FolderDescriptor>(descriptor));
}

HeldDescriptor Folder::Adopt(HeldDescriptor descriptor) {
  std::vector<HeldDescriptor> released;
  const std::lock_guard<std::mutex> lock(OpenMutex());
  // Another thread opened it meanwhile: one descriptor serves.
  if (descriptor_) {
    released.push_back(std::move(descriptor));
    return descriptor_;
  }
  descriptor_ = std::move(descriptor);
  OpenFolders().push_front(this);
  used_ = OpenFolders().begin();
  listed_ = true;
  while (OpenFolders().size() > Budget() && LetGoOfLeastUsed(released)) {
  }
  return descriptor_;
}

// A descriptor someone still holds stays the folder's: letting go of it would close nothing,
// and whoever reaches the folder through it meanwhile (a file read ahead on another thread)
// would have to open it again, which a folder moved since refuses.
namespace {
bool HeldElsewhere(const HeldDescriptor& descriptor) { return descriptor.use_count() > 1; }
}  // namespace

void Folder::Close() {
  HeldDescriptor released;
  const std::lock_guard<std::mutex> lock(OpenMutex());
  if (!listed_ || HeldElsewhere(descriptor_)) return;
  OpenFolders().erase(used_);
  listed_ = false;
  released = std::move(descriptor_);
}

bool Folder::LetGoOfLeastUsed(std::vector<HeldDescriptor>& released) {
  for (auto least = OpenFolders().end(); least != OpenFolders().begin();) {
    Folder* folder = *--least;
    if (HeldElsewhere(folder->descriptor_)) continue;
    OpenFolders().erase(least);
    folder->listed_ = false;
    released.push_back(std::move(folder->descriptor_));
    return true;
  }
  return false;
}

}  // namespace belvane
