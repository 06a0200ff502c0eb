#pragma once
// A new name for a file where a rename is not safe: on FAT a renamed file's new entry holds
// neither its start nor its size until the file is synced, so a power cut in between leaves a
// file of 0 bytes under the new name and the old name gone. The file is copied instead, the
// copy made durable and proved whole, and only then is the old name removed; until that moment
// the song keeps its old name, whole.
#include <string>

#include "io/FileSystem.h"

namespace belvane {

// Gives the file at `from` the name `to` (in the same folder) as a copy, inside the folder's
// turn: created exclusively at `to` ("A file of the new name exists" when the name is taken),
// with the file's bytes, owner, mode, access list, attributes and modification time, synced
// with its folder, read back, then `from` removed while its clusters are still its own, and the
// folder synced again. A symbolic link or anything else but a plain file is refused with
// "Cannot rename here without risk of replacing a file", a file of more than one name with
// "File has more than one hard link". Before `from` is removed a failure leaves it as it was
// and removes the copy; after it, FailureAfterRename.
void RenameByCopy(FileSystem& fileSystem, const Place& from, const Place& to);

}  // namespace belvane
