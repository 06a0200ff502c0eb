#pragma once
// What the system's table of mounts tells the walks.

namespace belvane {

// Whether one file system is mounted at more than one place (a bind mount, two subvolumes of
// one btrfs device), so that a walk that follows no link could still come to one folder by
// two names. True where the table cannot be read.
bool SomeFileSystemMountedTwice();

}  // namespace belvane
