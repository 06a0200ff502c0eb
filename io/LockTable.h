#pragma once
// Who holds a file's lock, as the kernel lists it in /proc/locks: the process a waiting
// writer is waiting for.
#include <sys/types.h>

#include <istream>
#include <optional>

#include "io/DiskFile.h"

namespace belvane {

// The process holding the flock of `file` in a listing laid out as /proc/locks is. Nothing
// when none is listed, or its process is not known here (another PID namespace lists 0). A
// line whose device differs still counts when it alone names that inode: btrfs lists a
// subvolume's files under another device than stat gives them.
std::optional<pid_t> FlockHolder(std::istream& locks, const FileIdentity& file);

// The same from /proc/locks itself; nothing when it cannot be read.
std::optional<pid_t> FlockHolder(const FileIdentity& file);

}  // namespace belvane
