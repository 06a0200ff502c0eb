/*
 * Takes a file's content, inode and nanosecond modification time as one comparable value, and
 * plants files with an old date to compare with later.
 */
#include "tests/support/FileVersion.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace belvane::testing {

void PrintTo(const FileVersion& version, std::ostream* out) {
  *out << version.bytes.size() << " bytes, inode " << version.inode << ", mtime " << version.mtimeNs;
}

FileVersion FileVersionOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  // Seconds and nanoseconds make one number: 2 s and 5 ns give 2000000005.
  return {ReadWholeFile(path), info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

std::string WriteAged(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.Write(name, bytes);
  const timespec times[2] = {{::time(nullptr) - 86400, 0}, {::time(nullptr) - 86400, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  return path;
}

}  // namespace belvane::testing
