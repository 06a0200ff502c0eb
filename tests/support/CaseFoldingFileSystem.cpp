/*
 * Finds the stored spelling of a path's last part by listing its directory and comparing
 * lower-cased names, so that the inner file system is asked for the entry it really holds.
 */
#include "tests/support/CaseFoldingFileSystem.h"

#include <algorithm>
#include <cctype>

#include "io/Paths.h"

namespace belvane::testing {
namespace {

std::string Folded(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

}  // namespace

std::string CaseFoldingFileSystem::Fold(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  const std::string wanted = Folded(BaseNameOf(path));
  std::vector<std::string> names;
  try {
    names = inner_.Names(directory);
  } catch (const std::exception&) {
    // A directory that cannot be listed leaves the path as given.
    return path;
  }
  for (const auto& name : names) {
    if (Folded(name) == wanted) return path.find('/') == std::string::npos ? name : JoinPath(directory, name);
  }
  return path;
}

}  // namespace belvane::testing
