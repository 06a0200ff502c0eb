/*
 * Steps between a folder and its entries by swapping names under an open folder, or by editing
 * path text.
 */
#include "io/Place.h"

#include "io/Paths.h"

namespace belvane {

std::string Place::Shown() const {
  if (!In) return Name;
  return Name.empty() ? In->Path() : JoinPath(In->Path(), Name);
}

Place EntryIn(const Place& folder, const std::string& name) {
  // Drops folder.Name, so `folder` must be the open folder itself, not an entry in it.
  if (folder.In) return Place(folder.In, name);
  return Place(JoinPath(folder.Name, name));
}

Place FolderOf(const Place& entry) {
  if (entry.In) return Place(entry.In, std::string());
  return Place(DirectoryOf(entry.Name));
}

std::string NameOf(const Place& entry) { return entry.In ? entry.Name : BaseNameOf(entry.Name); }

}  // namespace belvane
