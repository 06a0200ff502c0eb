#pragma once
// What a file made by this process to hold another's bytes keeps of that file: its owner and
// group, its mode, its access list and extended attributes, and, when asked, its modification
// time. The safe replacement gives them to a new version, and a rename that copies a file
// (on FAT) to the copy.
#include <functional>

#include "io/DiskFile.h"

namespace belvane {

namespace messages {
inline constexpr const char* kCannotKeepAccessList = "Cannot keep the file's access list";
inline constexpr const char* kCannotKeepOwner = "Cannot keep the file's owner";
// Where the owner stays and only the group cannot be given.
inline constexpr const char* kCannotKeepGroup = "Cannot keep the file's group";
inline constexpr const char* kCannotKeepModificationTime = "Cannot keep the file's modification time";
}  // namespace messages

// Whether a new file, which shows `shown`, can be given `like`'s owner and group (`mayGive` is
// asked only where it needs another): else kCannotKeepOwner, or kCannotKeepGroup where the
// owner stays; nothing is changed yet. A replacement asks it of the file it created, with
// DiskFile::MaySetOwner; a dry run of the one it would create (NewFileOwnership).
void RequireOwnerKeepable(const FileStatus& shown, const FileStatus& like,
                          const std::function<bool()>& mayGive);
// The same of `made`, a file this process created.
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
