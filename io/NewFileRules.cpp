#include "io/NewFileRules.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "io/DiskWatch.h"
#include "io/IoError.h"

namespace belvane {
namespace {

// Not in every kernel's headers.
constexpr unsigned long kExfatMagic = 0x2011BAB0;
constexpr unsigned long kFuseMagic = 0x65735546;

// Whether the calling thread may give files away (CAP_CHOWN in its effective set).
bool MayGiveFilesAway() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_TO_INDEX(CAP_CHOWN)].effective & CAP_TO_MASK(CAP_CHOWN)) != 0;
}

bool IsMemberOf(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// File systems that give a new file no owner of its creator's.
bool OwnersAreTheMounts(unsigned long type) {
  return type == MSDOS_SUPER_MAGIC || type == kExfatMagic || type == kFuseMagic;
}

// A descriptor of `directory` to look at it by, closed as it goes; an entry of an open folder
// is reached through that folder, never through a link at its own name.
class FolderLook {
 public:
  explicit FolderLook(const Place& directory) : held_(directory.In ? directory.In->Descriptor() : nullptr) {
    if (held_ && directory.Name.empty()) return;
    const int from = held_ ? held_->Get() : AT_FDCWD;
    const char* name = directory.Name.empty() ? "." : directory.Name.c_str();
    const DiskCall call("open");
    opened_ = ::openat(from, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (held_ ? O_NOFOLLOW : 0));
    if (opened_ < 0) ThrowErrno(errno);
  }
  ~FolderLook() {
    if (opened_ >= 0) ::close(opened_);
  }
  FolderLook(const FolderLook&) = delete;
  FolderLook& operator=(const FolderLook&) = delete;

  int Descriptor() const { return opened_ >= 0 ? opened_ : held_->Get(); }

 private:
  HeldDescriptor held_;
  int opened_ = -1;
};

}  // namespace

bool MayGiveFile(const FileStatus& shown, unsigned owner, unsigned group) {
  if (shown.Owner == owner && shown.Group == group) return true;
  if (MayGiveFilesAway()) return true;
  return shown.Owner == owner && shown.Owner == ::geteuid() && IsMemberOf(static_cast<gid_t>(group));
}

FileStatus NewFileOwnership(const Place& directory, const FileStatus& like) {
  struct statfs system {};
  struct stat folder {};
  {
    const FolderLook look(directory);
    const DiskCall call("statfs");
    if (::fstatfs(look.Descriptor(), &system) != 0) ThrowErrno(errno);
    if (::fstat(look.Descriptor(), &folder) != 0) ThrowErrno(errno);
  }
  FileStatus shown = like;
  if (OwnersAreTheMounts(static_cast<unsigned long>(system.f_type))) return shown;
  shown.Owner = ::geteuid();
  shown.Group = (folder.st_mode & S_ISGID) != 0 ? folder.st_gid : ::getegid();
  return shown;
}

void RequireFolderWritable(const Place& directory) {
  const FolderLook look(directory);
  const DiskCall call("faccessat");
  if (::faccessat(look.Descriptor(), ".", W_OK | X_OK, AT_EACCESS) != 0) ThrowErrno(errno);
}

}  // namespace belvane
