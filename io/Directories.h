#pragma once
// Whether a path names a directory, as the disk says now, and what a failed look-up of a path
// means.
#include <sys/stat.h>

#include <string>

namespace belvane {

// Links are followed; a path that cannot be looked at is no directory.
inline bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Raises the error of a system call that failed to look `path` up. The system says ENOENT
// both for a missing file and for a missing folder on the way to it; the second is
// "Invalid filename", and keeps its number, so a caller still sees that nothing is there.
// Where the folder cannot be looked at either, for another cause than its being missing, that
// cause is raised as the system gives it.
[[noreturn]] void ThrowLookupError(int error, const std::string& path);

}  // namespace belvane
