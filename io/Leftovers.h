#pragma once
// What writers killed in a folder left there, dealt with by the next writer inside the
// folder's turn. Every writer holds the lock of each fresh temporary file and rename record
// it makes for as long as it lives (the kernel lets it go when the writer dies), so one whose
// lock can be taken is certainly a leftover, also where writers went on without the turn
// while a user who may not write there held the folder's lock.
#include <functional>
#include <set>
#include <string>

#include "io/FileSystem.h"

namespace belvane {

// The folders a run of writes or renames has tidied already, so each is listed once a run.
class TidiedFolders {
 public:
  // True the first time it is asked for `directory`.
  bool First(const Place& directory) { return done_.insert(directory).second; }

 private:
  std::set<Place> done_;
};

// Whether a found file is one the caller is about to write, and so is never a leftover.
using BeingWritten = std::function<bool(const FileIdentity& file)>;

// Inside `directory`'s turn: removes each fresh temporary file and rename record the folder
// lists under exactly such a name that is a regular file of one name and whose lock this
// process can take (no live writer holds it), having first finished the rename a record tells
// of. A file `beingWritten` claims, or that this process may not open or remove (another
// user's), is left as it is; any other failure raises.
void TidyFolder(FileSystem& fileSystem, const Place& directory, const BeingWritten& beingWritten = {});

// Takes the lock of `created`, a file this writer has just made at `path` exclusively, the
// sign to other writers that it lives. False when the name no longer reaches it: a writer
// tidying the folder took it for a leftover in the moment before, and it must be given up.
bool ClaimCreated(FileSystem& fileSystem, DiskFile& created, const Place& path);

}  // namespace belvane
