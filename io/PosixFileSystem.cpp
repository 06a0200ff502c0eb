#include "io/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "io/Directories.h"
#include "io/DiskWatch.h"
#include "io/IoError.h"
#include "io/PosixFile.h"

namespace belvane {
namespace {

// What OpenOrCreate makes (the turn's lock file on a network file system) gets what the umask
// leaves.
constexpr mode_t kSharedMode = 0666;
// The temporary file is its creator's alone while it is filled.
constexpr mode_t kCreatorsMode = 0600;

// Where one call reaches a Place: the folder's descriptor, held for as long as the call,
// and the name in it.
class Reach {
 public:
  explicit Reach(const Place& place) : place_(place), held_(place.In ? place.In->Descriptor() : nullptr) {}

  int Folder() const { return held_ ? held_->Get() : AT_FDCWD; }
  // The name as given; the open folder itself where it is empty.
  const char* Name() const { return held_ && place_.Name.empty() ? "." : place_.Name.c_str(); }
  // The name of a folder: the working folder where it is empty.
  const char* FolderName() const { return place_.Name.empty() ? "." : place_.Name.c_str(); }
  // An entry of an open folder is never reached through a link at its own name.
  int NoFollow() const { return held_ ? O_NOFOLLOW : 0; }

  [[noreturn]] void Fail(int error) const {
    if (!held_) ThrowLookupError(error, FolderName());
    if (error == ELOOP) throw SystemError(error, messages::kLinkNotFollowed);
    ThrowErrno(error);
  }

 private:
  const Place& place_;
  const HeldDescriptor held_;
};

int OpenDescriptor(const Reach& at, const char* name, int flags, mode_t mode = kSharedMode) {
  const DiskCall call("open");
  for (;;) {
    const int descriptor = ::openat(at.Folder(), name, flags | O_CLOEXEC | at.NoFollow(), mode);
    if (descriptor >= 0) return descriptor;
    if (errno != EINTR) at.Fail(errno);
  }
}

int OpenDescriptor(const Reach& at, int flags, mode_t mode = kSharedMode) {
  return OpenDescriptor(at, at.Name(), flags, mode);
}

// A folder's own descriptor for `use`: the open folder's, or one opened for it.
template <class Use>
auto WithFolderDescriptor(const Place& directory, Use use) {
  const Reach at(directory);
  if (directory.In && directory.Name.empty()) return use(at.Folder());
  const int descriptor = OpenDescriptor(at, at.FolderName(), O_RDONLY | O_DIRECTORY);
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  return use(descriptor);
}

// The status of the descriptor's file; on failure the descriptor is closed and the error raised.
struct stat StatusOrClose(int descriptor) {
  struct stat info {};
  const DiskCall call("fstat");
  if (::fstat(descriptor, &info) == 0) return info;
  const int error = errno;
  ::close(descriptor);
  ThrowErrno(error);
}

// Closes the descriptor and raises when its file is read-only by its mode.
void RefuseReadOnly(int descriptor) {
  if (!HasNoWriteBit(StatusOrClose(descriptor).st_mode)) return;
  ::close(descriptor);
  ThrowErrno(EACCES);
}

// Closes the descriptor and raises unless it is a regular file; returns its status. A device
// such as /dev/zero never ends, a pipe cannot be read at a position, and a directory holds
// no header.
struct stat RefuseIrregular(int descriptor) {
  const struct stat info = StatusOrClose(descriptor);
  if (S_ISREG(info.st_mode)) return info;
  ::close(descriptor);
  throw IoError(messages::kNotRegularFile);
}

// Calls `visit` with the directory's descriptor and each entry but "." and "..".
template <class Visit>
void ReadEntries(const Place& directory, Visit visit) {
  struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
  };
  const Reach at(directory);
  // A descriptor of its own: a listing moves its descriptor's position.
  const int descriptor = OpenDescriptor(at, at.FolderName(), O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  const DiskCall call("readdir");
  const std::unique_ptr<DIR, CloseListing> listing(::fdopendir(descriptor));
  if (!listing) {
    const int error = errno;
    ::close(descriptor);
    ThrowErrno(error);
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(::dirfd(listing.get()), *entry);
  }
  if (errno != 0) ThrowErrno(errno);
}

// Most file systems tell the kind in the entry itself; a link, or an entry of unknown kind,
// is looked at, and one that cannot be is neither a file nor a directory.
ListedEntry EntryOf(int directoryDescriptor, const dirent& entry) {
  ListedEntry listed{entry.d_name, FileStatus::Kind::Other, entry.d_type == DT_LNK};
  const auto kindOf = [](mode_t mode) {
    if (S_ISDIR(mode)) return FileStatus::Kind::Directory;
    return S_ISREG(mode) ? FileStatus::Kind::Regular : FileStatus::Kind::Other;
  };
  if (entry.d_type == DT_DIR) listed.Type = FileStatus::Kind::Directory;
  if (entry.d_type == DT_REG) listed.Type = FileStatus::Kind::Regular;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return listed;
  struct stat info {};
  const DiskCall call("fstatat");
  if (entry.d_type == DT_UNKNOWN) {
    if (::fstatat(directoryDescriptor, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return listed;
    listed.SymbolicLink = S_ISLNK(info.st_mode);
    if (!listed.SymbolicLink) {
      listed.Type = kindOf(info.st_mode);
      return listed;
    }
  }
  if (::fstatat(directoryDescriptor, entry.d_name, &info, 0) == 0) listed.Type = kindOf(info.st_mode);
  return listed;
}

// A link, unlike a rename, never takes an existing name's place. These say that the file
// system makes no second links at all (vfat, exfat).
bool LinksRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EMLINK;
}

[[noreturn]] void ThrowRenameError(int error, const Reach& to) {
  if (error == EEXIST) throw SystemError(error, messages::kNameTaken);
  to.Fail(error);
}

// File systems whose directory locks each machine keeps to itself, while a file's lock reaches
// the server (with a lock manager) and so the writers of every machine.
bool LocksFoldersPerMachine(const struct statfs& info) {
  switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case V9FS_MAGIC:
    case 0x01161970:  // GFS2
    case 0x7461636f:  // OCFS2
      return true;
    default:
      return false;
  }
}

}  // namespace

bool HasNoWriteBit(unsigned mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

DiskFilePtr PosixFileSystem::OpenReadOnly(const Place& path) {
  // Without O_NONBLOCK a named pipe would hold the open until a writer came; regular files
  // ignore the flag, and the pipe is then refused like any other file that is not regular.
  const int descriptor = OpenDescriptor(Reach(path), O_RDONLY | O_NONBLOCK);
  const struct stat info = RefuseIrregular(descriptor);
  return std::make_unique<PosixFile>(descriptor, info.st_size, StatusFromStat(info).Identity);
}

DiskFilePtr PosixFileSystem::OpenReadWrite(const Place& path) {
  const int descriptor = OpenDescriptor(Reach(path), O_RDWR);
  RefuseReadOnly(descriptor);
  return std::make_unique<PosixFile>(descriptor);
}

DiskFilePtr PosixFileSystem::OpenOrCreate(const Place& path) {
  const int descriptor = OpenDescriptor(Reach(path), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK);
  RefuseReadOnly(descriptor);
  return std::make_unique<PosixFile>(descriptor);
}

std::vector<std::string> PosixFileSystem::Names(const Place& directory) {
  std::vector<std::string> names;
  ReadEntries(directory, [&](int, const dirent& entry) { names.emplace_back(entry.d_name); });
  return names;
}

std::vector<ListedEntry> PosixFileSystem::List(const Place& directory) {
  std::vector<ListedEntry> entries;
  ReadEntries(directory,
              [&](int descriptor, const dirent& entry) { entries.push_back(EntryOf(descriptor, entry)); });
  return entries;
}

DiskFilePtr PosixFileSystem::CreateNew(const Place& path) {
  return std::make_unique<PosixFile>(
      OpenDescriptor(Reach(path), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, kCreatorsMode));
}

void PosixFileSystem::Delete(const Place& path) {
  const Reach at(path);
  const DiskCall call("unlink");
  if (::unlinkat(at.Folder(), at.Name(), 0) != 0) at.Fail(errno);
}

void PosixFileSystem::Rename(const Place& from, const Place& to) {
  const Reach source(from);
  const Reach target(to);
  const DiskCall call("rename");
  if (::renameat(source.Folder(), source.Name(), target.Folder(), target.Name()) != 0) target.Fail(errno);
}

void PosixFileSystem::RenameNoReplace(const Place& from, const Place& to) {
  const Reach source(from);
  const Reach target(to);
  const DiskCall call("renameat2");
  if (::renameat2(source.Folder(), source.Name(), target.Folder(), target.Name(), RENAME_NOREPLACE) == 0)
    return;
  if (errno == EINVAL || errno == ENOSYS) throw SystemError(EINVAL, messages::kCannotRenameSafely);
  ThrowRenameError(errno, target);
}

void PosixFileSystem::Link(const Place& from, const Place& to) {
  const Reach source(from);
  const Reach target(to);
  const DiskCall call("linkat");
  if (::linkat(source.Folder(), source.Name(), target.Folder(), target.Name(), 0) == 0) return;
  if (LinksRefused(errno)) throw SystemError(errno, messages::kCannotRenameSafely);
  ThrowRenameError(errno, target);
}

RenameSafety PosixFileSystem::RenameSafetyIn(const Place& directory) {
  return WithFolderDescriptor(directory, [](int descriptor) {
    struct statfs kind {};
    struct stat info {};
    {
      const DiskCall call("fstatfs");
      if (::fstatfs(descriptor, &kind) != 0 || ::fstat(descriptor, &info) != 0) ThrowErrno(errno);
    }
    const auto magic = static_cast<unsigned long>(kind.f_type);
    return RenameSafetyOf(magic, IsFuseMagic(magic) ? MountTypeOf(info.st_dev) : std::string());
  });
}

void PosixFileSystem::SyncDirectory(const Place& directory) {
  WithFolderDescriptor(directory, [](int descriptor) {
    const DiskCall call("fsync");
    if (::fsync(descriptor) != 0) ThrowErrno(errno);
  });
}

std::string PosixFileSystem::Resolve(const std::string& path) {
  const DiskCall call("realpath");
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) ThrowLookupError(errno, path);
  return resolved.get();
}

std::optional<FileStatus> PosixFileSystem::LinkStatus(const Place& path) {
  const Reach at(path);
  struct stat info {};
  const DiskCall call("lstat");
  if (::fstatat(at.Folder(), at.Name(), &info, AT_SYMLINK_NOFOLLOW) == 0) return StatusFromStat(info);
  if (errno == ENOENT) return std::nullopt;
  at.Fail(errno);
}

DiskFilePtr PosixFileSystem::OpenFolder(const Place& directory) {
  const Reach at(directory);
  const int descriptor = OpenDescriptor(at, at.FolderName(), O_RDONLY | O_DIRECTORY);
  struct statfs info {};
  if (::fstatfs(descriptor, &info) != 0 || LocksFoldersPerMachine(info)) {
    ::close(descriptor);
    return nullptr;
  }
  return std::make_unique<PosixFile>(descriptor);
}

FileStatus StatusFromStat(const struct stat& info) {
  FileStatus status;
  if (S_ISREG(info.st_mode)) {
    status.Type = FileStatus::Kind::Regular;
  } else if (S_ISDIR(info.st_mode)) {
    status.Type = FileStatus::Kind::Directory;
  } else if (S_ISLNK(info.st_mode)) {
    status.Type = FileStatus::Kind::SymbolicLink;
  } else {
    status.Type = FileStatus::Kind::Other;
  }
  status.Permissions = info.st_mode & 07777;
  status.Owner = info.st_uid;
  status.Group = info.st_gid;
  status.Links = info.st_nlink;
  status.Identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  status.Modified = {static_cast<std::int64_t>(info.st_mtim.tv_sec),
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
  status.Size = static_cast<std::int64_t>(info.st_size);
  return status;
}

FileSystem& RealFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace belvane
