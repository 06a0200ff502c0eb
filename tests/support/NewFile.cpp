/*
 * Opens or creates a file and empties it before handing it over.
 */
#include "tests/support/NewFile.h"

namespace belvane::testing {

DiskFilePtr CreateEmpty(FileSystem& fileSystem, const std::string& path) {
  DiskFilePtr file = fileSystem.OpenOrCreate(path);
  file->Truncate();
  return file;
}

}  // namespace belvane::testing
