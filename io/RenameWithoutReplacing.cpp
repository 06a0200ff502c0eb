#include "io/RenameWithoutReplacing.h"

#include <cerrno>
#include <exception>

#include "io/CopyRename.h"
#include "io/RenameRecord.h"
#include "io/SafeReplacement.h"

namespace belvane {
namespace {

void RequireBareName(const std::string& newName) {
  if (newName.empty() || newName == "." || newName == ".." ||
      newName.find_first_of(std::string("/\0", 2)) != std::string::npos)
    throw IoError(messages::kInvalidFilename);
}

bool Refused(const SystemError& error) { return error.what() == std::string(messages::kCannotRenameSafely); }

// A second name, then the old one removed, recorded meanwhile so that a writer killed between
// the two leaves what the next writer of the folder finishes. False where the file system
// makes no second names either.
bool RenameThroughLink(FileSystem& fileSystem, const Place& from, const Place& to) {
  RenameRecord record(fileSystem, FolderOf(from), NameOf(from), NameOf(to));
  try {
    fileSystem.Link(from, to);
  } catch (const SystemError& error) {
    if (!Refused(error)) throw;
    record.Remove();
    return false;
  }
  try {
    fileSystem.Delete(from);
  } catch (...) {
    // Back to the one name it had, so a failure changes nothing; where even that fails, the
    // record stays, and the next writer of the folder finishes the rename.
    try {
      fileSystem.Delete(to);
    } catch (const std::exception&) {
      record.Keep();
    }
    throw;
  }
  try {
    record.Remove();
  } catch (const std::exception& error) {
    // Renamed all the same; the next writer of the folder removes the record.
    throw FailureAfterRename(error.what() + std::string(messages::kAfterRename));
  }
  return true;
}

// How the file gets its new name where a rename is one step on the disk: renameat2, else a
// second link, else, where the file system makes none (exFAT through FUSE), a copy.
enum class Renamed { InPlace, ByCopy };

Renamed RenameOnce(FileSystem& fileSystem, const Place& from, const Place& to) {
  try {
    fileSystem.RenameNoReplace(from, to);
    return Renamed::InPlace;
  } catch (const SystemError& error) {
    if (error.Number() != EINVAL) throw;
  }
  if (RenameThroughLink(fileSystem, from, to)) return Renamed::InPlace;
  RenameByCopy(fileSystem, from, to);
  return Renamed::ByCopy;
}

// Gives the file at `path` the name `to` in the turn held, the folder first tidied where the
// turn lets it be; false when the rename needs no sync of the folder after the turn (a copy
// made durable already).
bool RenameInTurn(FileSystem& fileSystem, const WriterTurn& turn, const Place& path, const Place& to,
                  TidiedFolders* tidied) {
  const Place directory = FolderOf(path);
  if (turn.Held() == WriterTurn::Kind::Folder || turn.Held() == WriterTurn::Kind::TemporaryFile) {
    if (!tidied || tidied->First(directory)) TidyFolder(fileSystem, directory);
  }
  // On FAT a renamed file's new entry holds neither its start nor its size until the file is
  // synced, so a cut in between leaves it 0 bytes under its new name and nothing under the
  // old; a copy is made durable before the old name goes.
  if (fileSystem.RenameSafetyIn(directory) == RenameSafety::NotAtomic) {
    RenameByCopy(fileSystem, path, to);
    return false;
  }
  return RenameOnce(fileSystem, path, to) == Renamed::InPlace;
}

void SyncAfterRename(FileSystem& fileSystem, const Place& directory) {
  try {
    fileSystem.SyncDirectory(directory);
  } catch (const std::exception& error) {
    throw FailureAfterRename(error.what() + std::string(messages::kAfterRename));
  }
}

// Which file `path` leads to now, links followed where it is a path.
FileIdentity LeadsTo(FileSystem& fileSystem, const Place& path) {
  const DiskFilePtr file = fileSystem.OpenReadOnly(path);
  const FileIdentity identity = file->Identity();
  file->Close();
  return identity;
}

}  // namespace

std::optional<std::string> WhyRenameRefused(FileSystem& fileSystem, const Place& path) {
  const std::optional<FileStatus> file = fileSystem.LinkStatus(path);
  if (!file) ThrowErrno(ENOENT);
  if (fileSystem.RenameSafetyIn(FolderOf(path)) != RenameSafety::NotAtomic) return std::nullopt;
  if (file->Type != FileStatus::Kind::Regular) return messages::kCannotRenameSafely;
  if (file->Links > 1) return messages::kHardLinked;
  return std::nullopt;
}

void RenameWithoutReplacing(FileSystem& fileSystem, const Place& path, const std::string& newName,
                            const TurnWaiting& waiting, TidiedFolders* tidied) {
  RequireBareName(newName);
  const Place directory = FolderOf(path);
  bool syncFolder = false;
  {
    const WriterTurn turn(fileSystem, directory, waiting);
    syncFolder = RenameInTurn(fileSystem, turn, path, EntryIn(directory, newName), tidied);
  }
  if (syncFolder) SyncAfterRename(fileSystem, directory);
}

std::optional<std::string> RenameAsChosen(FileSystem& fileSystem, const Place& path,
                                          const NameChooser& choose, const TurnWaiting& waiting,
                                          TidiedFolders* tidied) {
  const Place directory = FolderOf(path);
  std::optional<std::string> name;
  bool syncFolder = false;
  {
    const WriterTurn turn(fileSystem, directory, waiting);
    FileIdentity read;
    {
      const DiskFilePtr file = fileSystem.OpenReadOnly(path);
      read = file->Identity();
      name = choose(*file);
      file->Close();
    }
    if (!name) return std::nullopt;
    RequireBareName(*name);
    // Looked up once more just before the rename, so what was read is what is renamed.
    if (LeadsTo(fileSystem, path) != read) throw IoError(messages::kChangedWhileRenamed);
    syncFolder = RenameInTurn(fileSystem, turn, path, EntryIn(directory, *name), tidied);
  }
  if (syncFolder) SyncAfterRename(fileSystem, directory);
  return name;
}

}  // namespace belvane
