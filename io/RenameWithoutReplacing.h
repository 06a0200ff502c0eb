#pragma once
// A new name for a file within its folder, given in the folder's writer turn and never in
// another file's place.
#include <functional>
#include <optional>
#include <string>

#include "io/File.h"
#include "io/FileSystem.h"
#include "io/IoError.h"
#include "io/Leftovers.h"
#include "io/WriterTurn.h"

namespace belvane {

namespace messages {
// Follows the error's own message when the folder's sync failed after the rename.
inline constexpr const char* kAfterRename = " after the file took its new name";
inline constexpr const char* kChangedWhileRenamed = "File changed while it was being renamed";
}  // namespace messages

// The rename was done, and the folder's sync after it failed: the file has its new name, which
// may not be durable yet.
class FailureAfterRename : public IoError {
 public:
  using IoError::IoError;
};

// Gives the file at `path` (a symbolic link is renamed itself) the name `newName` in the same
// folder, holding the folder's writer turn meanwhile (waited for as `waiting` says), so no
// writer of the folder comes between. Never in another entry's place: "A file of the new name
// exists" when one has it (also `path` itself, or a name that differs only in case where the
// folder ignores case). `newName` is a bare name: empty, "." or "..", or holding a '/' or a
// zero byte, it is refused as "Invalid filename". In its turn the folder is first tidied of what
// killed writers left (TidyFolder; once a run where `tidied` is given).
//
// How: renameat2 with RENAME_NOREPLACE; where the file system lacks it, a second link and then
// the old name removed, recorded meanwhile (RenameRecord), so a kill between the two leaves what
// the next writer of the folder finishes; where it makes no second links either, and on FAT
// (RenameSafety::NotAtomic) always, a copy proved whole before the old name goes
// (RenameByCopy). A symbolic link or a file of several names that only a copy could rename is
// refused ("Cannot rename here without risk of replacing a file", "File has more than one hard
// link"). The folder is synced afterwards (FailureAfterRename when that fails). Raises
// TurnTimedOut, Cancelled, or the IoError of the step that failed, the file then keeping its
// name.
void RenameWithoutReplacing(FileSystem& fileSystem, const Place& path, const std::string& newName,
                            const TurnWaiting& waiting = {}, TidiedFolders* tidied = nullptr);

// For a dry run, without renaming or taking a turn: the refusal RenameWithoutReplacing would
// give the file at `path` for the way its folder renames ("Cannot rename here without risk of
// replacing a file" for a symbolic link, "File has more than one hard link" for a file of
// several names, where only a copy renames: on FAT); nothing where it would rename it, a
// taken name aside. Raises what looking at the file or its folder raises.
std::optional<std::string> WhyRenameRefused(FileSystem& fileSystem, const Place& path);

// Asked inside the folder's turn with the file `path` leads to (a symbolic link followed where
// `path` is a path, refused where it is a name in an open folder), open at position 0 and only
// read: the bare name to give it, or nothing to leave it as it is. What it raises fails the
// file, which keeps its name.
using NameChooser = std::function<std::optional<std::string>(File& file)>;

// As RenameWithoutReplacing, with the name chosen inside the turn from the very file renamed,
// so no writer can change what names it between the look and the rename: the rename is made
// only while `path` still leads to the file `choose` read, else it is refused with "File
// changed while it was being renamed". Returns the name given; nothing when `choose` gave none.
std::optional<std::string> RenameAsChosen(FileSystem& fileSystem, const Place& path,
                                          const NameChooser& choose, const TurnWaiting& waiting = {},
                                          TidiedFolders* tidied = nullptr);

}  // namespace belvane
