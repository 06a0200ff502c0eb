#pragma once
// Whether a folder lies on a FAT-like file system on removable media (a USB stick, a memory
// card): such a disk answers one request at a time, so reading or writing several files at
// once only makes its head, or its controller, go back and forth.
#include <sys/types.h>

#include <string>

namespace belvane {

// Whether the block device `device` is removable, as /sys/dev/block/MAJ:MIN/removable says,
// or its parent's for a partition; false when neither can be read.
bool IsRemovableDevice(dev_t device, const std::string& sysBlock = "/sys/dev/block");

// Whether `folder` is on a FAT-like file system (RenameSafety::NotAtomic) whose device is
// removable; for a FUSE driver of a disk, the device its mount was made from. False when the
// folder cannot be looked at: the work that follows will say why.
bool OnRemovableFatLike(const std::string& folder);

}  // namespace belvane
