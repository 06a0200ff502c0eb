#include "io/RenameSafety.h"

#include <linux/magic.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace belvane {
namespace {

constexpr unsigned long kXfsMagic = 0x58465342;
constexpr unsigned long kExFatMagic = 0x2011BAB0;
constexpr unsigned long kNtfs3Magic = 0x5346544e;
constexpr unsigned long kFuseMagic = 0x65735546;

// FUSE drivers of FAT-like disks: "fuseblk" is any driver of a block device (exfat-fuse and
// ntfs-3g show no subtype there), and "fuse.TYPE" where a driver names its type.
bool IsFatLikeFuse(const std::string& type) {
  if (type == "fuseblk" || type.rfind("fuseblk.", 0) == 0) return true;
  for (const char* fat :
       {"fuse.exfat", "fuse.exfat-fuse", "fuse.ntfs", "fuse.ntfs-3g", "fuse.vfat", "fuse.fat"})
    if (type == fat) return true;
  return false;
}

}  // namespace

bool IsFuseMagic(unsigned long magic) { return magic == kFuseMagic; }

RenameSafety RenameSafetyOf(unsigned long magic, const std::string& fuseMountType) {
  switch (magic) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case kXfsMagic:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return RenameSafety::Journaled;
    case MSDOS_SUPER_MAGIC:
    case kExFatMagic:
    case kNtfs3Magic:
      return RenameSafety::NotAtomic;
    case kFuseMagic:
      return IsFatLikeFuse(fuseMountType) ? RenameSafety::NotAtomic : RenameSafety::Plain;
    default:
      return RenameSafety::Plain;
  }
}

namespace {

struct MountFields {
  std::string Type;
  std::string Source;
};

// A line: ID, parent ID, MAJOR:MINOR, root, mount point, options, optional fields, "-", type,
// source, super options. The last mount of the device is the one seen.
MountFields LastMountIn(const std::string& mountinfo, unsigned major, unsigned minor) {
  const std::string device = std::to_string(major) + ":" + std::to_string(minor);
  std::istringstream lines(mountinfo);
  std::string line;
  MountFields found;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, field;
    if (!(fields >> id >> parent >> numbers) || numbers != device) continue;
    while (fields >> field && field != "-") {
    }
    MountFields mount;
    if (field == "-" && fields >> mount.Type) {
      fields >> mount.Source;
      found = mount;
    }
  }
  return found;
}

MountFields LastMountOf(dev_t device) {
  std::ifstream file("/proc/self/mountinfo");
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return LastMountIn(text.str(), ::major(device), ::minor(device));
}

}  // namespace

std::string MountTypeIn(const std::string& mountinfo, unsigned major, unsigned minor) {
  return LastMountIn(mountinfo, major, minor).Type;
}

std::string MountTypeOf(dev_t device) { return LastMountOf(device).Type; }

std::string MountSourceOf(dev_t device) { return LastMountOf(device).Source; }

}  // namespace belvane
