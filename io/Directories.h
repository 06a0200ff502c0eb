#pragma once
// Whether a path names a directory, as the disk says now.
#include <sys/stat.h>

#include <string>

namespace belvane {

// Links are followed; a path that cannot be looked at is no directory.
inline bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace belvane
