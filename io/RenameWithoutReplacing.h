#pragma once
// A new name for a file within its folder, given in the folder's writer turn and never in
// another file's place.
#include <functional>
#include <optional>
#include <string>

#include "io/File.h"
#include "io/FileSystem.h"
#include "io/IoError.h"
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
// folder ignores case); "Cannot rename here without risk of replacing a file" where the file
// system can neither refuse a replacement nor make a second link. `newName` is a bare name:
// empty, "." or "..", or holding a '/' or a zero byte, it is refused as "Invalid filename".
// The folder is synced afterwards (FailureAfterRename when that fails). Raises TurnTimedOut,
// Cancelled, or the IoError of the step that failed, the file then keeping its name.
void RenameWithoutReplacing(FileSystem& fileSystem, const std::string& path, const std::string& newName,
                            const TurnWaiting& waiting = {});

// Asked inside the folder's turn with the file `path` leads to (a symbolic link followed),
// open at position 0 and only read: the bare name to give it, or nothing to leave it as it is.
// What it raises fails the file, which keeps its name.
using NameChooser = std::function<std::optional<std::string>(File& file)>;

// As RenameWithoutReplacing, with the name chosen inside the turn from the very file renamed,
// so no writer can change what names it between the look and the rename: the rename is made
// only while `path` still leads to the file `choose` read, else it is refused with "File
// changed while it was being renamed". Returns the name given; nothing when `choose` gave none.
std::optional<std::string> RenameAsChosen(FileSystem& fileSystem, const std::string& path,
                                          const NameChooser& choose, const TurnWaiting& waiting = {});

}  // namespace belvane
