/*
 * Checks the new name, renames under the folder's writer turn, then syncs the folder with the turn
 * already released.
 */
#include "io/RenameWithoutReplacing.h"

#include <exception>

#include "io/Paths.h"

namespace belvane {

void RenameWithoutReplacing(FileSystem& fileSystem, const std::string& path, const std::string& newName,
                            const TurnWaiting& waiting) {
  // The length 2 keeps the zero byte in the set; without it "a\0b" would pass, and c_str() would
  // cut it to "a".
  if (newName.empty() || newName == "." || newName == ".." ||
      newName.find_first_of(std::string("/\0", 2)) != std::string::npos)
    throw IoError(messages::kInvalidFilename);
  const std::string directory = DirectoryOf(path);
  {
    const WriterTurn turn(fileSystem, directory, waiting);
    fileSystem.RenameNoReplace(path, JoinPath(directory, newName));
  }
  // Caught apart from the steps above, since the new name already stands here.
  try {
    fileSystem.SyncDirectory(directory);
  } catch (const std::exception& error) {
    throw FailureAfterRename(error.what() + std::string(messages::kAfterRename));
  }
}

}  // namespace belvane
