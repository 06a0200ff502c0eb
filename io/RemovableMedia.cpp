#include "io/RemovableMedia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

#include "io/DiskWatch.h"
#include "io/RenameSafety.h"

namespace belvane {
namespace {

// The flag file's "1"; nothing when it cannot be read.
bool FlagSet(const std::string& path) {
  std::ifstream file(path);
  char flag = '0';
  return file && file >> flag && flag == '1';
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The device a FUSE mount of a disk was made from; `device` itself for any other.
dev_t BlockDeviceBehind(dev_t device) {
  if (::major(device) != 0) return device;
  const std::string source = MountSourceOf(device);
  struct stat info {};
  if (source.empty() || ::stat(source.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return device;
  return info.st_rdev;
}

}  // namespace

bool IsRemovableDevice(dev_t device, const std::string& sysBlock) {
  const std::string folder =
      sysBlock + "/" + std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
  const std::string own = folder + "/removable";
  // A partition has no flag of its own; the disk it is part of is the folder above.
  return FileExists(own) ? FlagSet(own) : FlagSet(folder + "/../removable");
}

bool OnRemovableFatLike(const std::string& folder) {
  struct statfs kind {};
  struct stat info {};
  {
    const DiskCall call("statfs");
    if (::statfs(folder.c_str(), &kind) != 0 || ::stat(folder.c_str(), &info) != 0) return false;
  }
  const auto magic = static_cast<unsigned long>(kind.f_type);
  const std::string fuseType = IsFuseMagic(magic) ? MountTypeOf(info.st_dev) : std::string();
  if (RenameSafetyOf(magic, fuseType) != RenameSafety::NotAtomic) return false;
  return IsRemovableDevice(BlockDeviceBehind(info.st_dev));
}

}  // namespace belvane
