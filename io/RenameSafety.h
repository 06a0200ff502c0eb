#pragma once
// What a rename over an existing name comes to on a folder's file system when the power goes,
// which decides the steps that put a new version in place and that give a file a new name.
#include <sys/types.h>

#include <string>

namespace belvane {

enum class RenameSafety {
  // One step on the disk, kept in order by a journal, or in memory alone (ext2/3/4, xfs, btrfs,
  // tmpfs): a file synced before its rename is its old version or its new one after a cut, and
  // one sync of the folder makes every rename before it durable.
  Journaled,
  // Taken to be one step, as POSIX asks, with nothing more known (network file systems, most
  // FUSE ones): each file is synced again under its new name, then its folder.
  Plain,
  // Not one step on the disk, and a folder's entry holds where the file's data starts and its
  // size, which reach the disk only when the file itself is synced (vfat, msdos, exfat; exFAT
  // and NTFS through FUSE, which mount as "fuseblk"; ntfs3).
  NotAtomic,
};

// The safety of a file system by its statfs magic; for FUSE (`isFuse`), by the type its mount
// shows in /proc/self/mountinfo ("fuseblk", "fuse.sshfs", ...).
RenameSafety RenameSafetyOf(unsigned long magic, const std::string& fuseMountType);

// Whether the magic is FUSE's, whose mount type then tells more.
bool IsFuseMagic(unsigned long magic);

// The type of the last mount of device `major`:`minor` in a listing laid out as
// /proc/self/mountinfo; empty when none is listed.
std::string MountTypeIn(const std::string& mountinfo, unsigned major, unsigned minor);

// The same, read from /proc/self/mountinfo; empty when it cannot be read.
std::string MountTypeOf(dev_t device);

// What that mount was made from (a device such as /dev/sdb1 for a FUSE driver of a disk);
// empty when it cannot be read.
std::string MountSourceOf(dev_t device);

}  // namespace belvane
