#pragma once
// A file to write into by hand, made or emptied the way the safe replacement makes its
// temporary file: opened without following a link, then truncated.
#include <string>

#include "io/FileSystem.h"

namespace belvane::testing {

DiskFilePtr CreateEmpty(FileSystem& fileSystem, const std::string& path);

}  // namespace belvane::testing
