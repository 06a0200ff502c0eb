#include "io/Leftovers.h"

#include <cerrno>

#include "io/IoError.h"
#include "io/RenameRecord.h"
#include "io/TemporaryName.h"

namespace belvane {
namespace {

// Another user's leftover, which this process may not open or remove.
bool NotOurs(int error) { return error == EACCES || error == EPERM; }

bool LockIfFree(DiskFile& file) {
  return file.LockExclusive([] { return false; }) == LockOutcome::Taken;
}

void TidyOne(FileSystem& fileSystem, const Place& directory, const std::string& name,
             const BeingWritten& beingWritten) {
  const Place path = EntryIn(directory, name);
  const std::optional<FileStatus> found = fileSystem.LinkStatus(path);
  if (!found || !RemovableTemporary(*found) || (beingWritten && beingWritten(found->Identity))) return;
  DiskFilePtr file = fileSystem.OpenReadOnly(path);
  // Where the file system has no locks, a live writer's file cannot be told from a leftover.
  if (file->Status().Identity != found->Identity || !LockIfFree(*file)) return;
  if (IsRenameRecordName(name)) FinishRecordedRename(fileSystem, directory, *file);
  fileSystem.Delete(path);
  file->Close();
}

}  // namespace

void TidyFolder(FileSystem& fileSystem, const Place& directory, const BeingWritten& beingWritten) {
  for (const std::string& name : fileSystem.Names(directory)) {
    if (!IsFreshTemporaryName(name) && !IsRenameRecordName(name)) continue;
    try {
      TidyOne(fileSystem, directory, name, beingWritten);
    } catch (const SystemError& error) {
      // Gone meanwhile, or someone else's to remove.
      if (error.Number() != ENOENT && !NotOurs(error.Number())) throw;
    }
  }
}

bool ClaimCreated(FileSystem& fileSystem, DiskFile& created, const Place& path) {
  created.LockExclusive({});
  const std::optional<FileStatus> named = fileSystem.LinkStatus(path);
  return named && named->Identity == created.Status().Identity;
}

}  // namespace belvane
