#pragma once
// What a file made by this process to hold another's bytes keeps of that file: its owner and
// group, its mode, its access list and extended attributes, and, when asked, its modification
// time. The safe replacement gives them to a new version, and a rename that copies a file
// (on FAT) to the copy.
#include "io/DiskFile.h"

namespace belvane {

namespace messages {
inline constexpr const char* kCannotKeepAccessList = "Cannot keep the file's access list";
inline constexpr const char* kCannotKeepOwner = "Cannot keep the file's owner";
inline constexpr const char* kCannotKeepModificationTime = "Cannot keep the file's modification time";
}  // namespace messages

// Raises "Cannot keep the file's owner" unless `made`, which shows `shown` now, may be given
// `like`'s owner and group; nothing is changed yet.
void RequireOwnerKeepable(DiskFile& made, const FileStatus& shown, const FileStatus& like);

// A folder's default ACL gives a new file an access ACL; created 0600, its entries are masked
// to nothing, and it is removed before the first byte is written.
void ClearInheritedAccessList(DiskFile& made);

// Gives `made` (showing `shown`) `source`'s owner, group, mode, access list and attributes
// (`source` showing `like`), and its modification time with `keepModificationTime`; drops
// what the folder or the system gave `made` besides. Raises the refusal of what cannot be kept.
void KeepMetadataOf(DiskFile& source, DiskFile& made, const FileStatus& shown, const FileStatus& like,
                    bool keepModificationTime);

}  // namespace belvane
