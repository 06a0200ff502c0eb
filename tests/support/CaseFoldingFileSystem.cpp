/*
 * Looks through a path's folder for an entry whose lowercased name matches, and passes on that
 * entry's stored spelling.
 */
#include "tests/support/CaseFoldingFileSystem.h"

#include <algorithm>
#include <cctype>

#include "io/Paths.h"

namespace belvane::testing {
namespace {

std::string Folded(std::string name) {
  // Bytes above 127 must reach std::tolower as unsigned char, since negative values are undefined
  // there.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

}  // namespace

Place CaseFoldingFileSystem::Fold(const Place& path) {
  const Place directory = FolderOf(path);
  const std::string wanted = Folded(NameOf(path));
  std::vector<std::string> names;
  try {
    names = inner_.Names(directory);
  } catch (const std::exception&) {
    return path;
  }
  for (const auto& name : names) {
    if (Folded(name) != wanted) continue;
    // A bare name stays bare: "A.vqf" finding "a.vqf" gives "a.vqf", with no folder joined on.
    if (!path.In && path.Name.find('/') == std::string::npos) return Place(name);
    return EntryIn(directory, name);
  }
  return path;
}

}  // namespace belvane::testing
