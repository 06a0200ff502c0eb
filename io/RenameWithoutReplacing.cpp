#include "io/RenameWithoutReplacing.h"

#include <exception>

#include "io/Paths.h"

namespace belvane {
namespace {

void RequireBareName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    throw IoError(messages::kInvalidFilename);
}

void SyncAfterRename(FileSystem& fileSystem, const std::string& directory) {
  try {
    fileSystem.SyncDirectory(directory);
  } catch (const std::exception& error) {
    throw FailureAfterRename(error.what() + std::string(messages::kAfterRename));
  }
}

// Which file `path` leads to now, links followed.
FileIdentity LeadsTo(FileSystem& fileSystem, const std::string& path) {
  const DiskFilePtr file = fileSystem.OpenReadOnly(path);
  const FileIdentity identity = file->Identity();
  file->Close();
  return identity;
}

}  // namespace

void RenameWithoutReplacing(FileSystem& fileSystem, const std::string& path, const std::string& newName,
                            const TurnWaiting& waiting) {
  RequireBareName(newName);
  const std::string directory = DirectoryOf(path);
  {
    const WriterTurn turn(fileSystem, directory, waiting);
    fileSystem.RenameNoReplace(path, JoinPath(directory, newName));
  }
  SyncAfterRename(fileSystem, directory);
}

std::optional<std::string> RenameAsChosen(FileSystem& fileSystem, const std::string& path,
                                          const NameChooser& choose, const TurnWaiting& waiting) {
  const std::string directory = DirectoryOf(path);
  std::optional<std::string> name;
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
    fileSystem.RenameNoReplace(path, JoinPath(directory, *name));
  }
  SyncAfterRename(fileSystem, directory);
  return name;
}

}  // namespace belvane
