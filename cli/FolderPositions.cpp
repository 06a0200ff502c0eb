/*
 * Lists and sorts a folder the first time one of its files is asked for, then answers from the
 * numbers kept for it.
 */
#include "cli/FolderPositions.h"

#include <vector>

#include "cli/FileNaming.h"
#include "order/NameOrder.h"

namespace belvane::cli {

std::optional<std::size_t> FolderPositions::Of(const Place& file) {
  const Place folder = FolderOf(file);
  auto listed = folders_.find(folder);
  if (listed == folders_.end()) {
    std::vector<std::string> names = ListFolder(folder, kWalkListing, RealFileSystem()).VqfFiles;
    SortNames(names);
    std::unordered_map<std::string, std::size_t> positions;
    // The names a, b and c get 1, 2 and 3.
    for (std::size_t i = 0; i < names.size(); ++i) positions.emplace(names[i], i + 1);
    // Kept only once the listing succeeded; after one that raised, the next file tries again.
    listed = folders_.emplace(folder, std::move(positions)).first;
  }
  const auto found = listed->second.find(NameOf(file));
  if (found == listed->second.end()) return std::nullopt;
  return found->second;
}

}  // namespace belvane::cli
