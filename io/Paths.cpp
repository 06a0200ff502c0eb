/*
 * Joins and splits paths by their slashes alone, without normalising them.
 */
#include "io/Paths.h"

namespace belvane {

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  // Without a '/', npos + 1 wraps to 0 and the whole path is returned.
  return path == "/" ? path : path.substr(path.find_last_of('/') + 1);
}

}  // namespace belvane
