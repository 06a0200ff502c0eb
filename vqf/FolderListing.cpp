/*
 * Sorts a folder's entries into sub-folders and VQF files in one pass, after dropping the names
 * and links the choices exclude.
 */
#include "vqf/FolderListing.h"

#include "vqf/Mask.h"

namespace belvane {

FolderListing ListFolder(const Place& folder, const ListingChoices& choices, FileSystem& fileSystem) {
  FolderListing listing;
  for (ListedEntry& entry : fileSystem.List(folder)) {
    if (entry.Name.empty() || entry.Name.front() == '.') continue;
    if (choices.LeavesOut && choices.LeavesOut(entry.Name)) continue;
    if (entry.SymbolicLink && !choices.FollowsLinks) continue;
    // Tested before the mask, so a folder is taken whatever its name; an entry of neither kind is
    // dropped.
    if (entry.Type == FileStatus::Kind::Directory) {
      listing.Subfolders.push_back(std::move(entry.Name));
    } else if (entry.Type == FileStatus::Kind::Regular && MatchesVqfMask(entry.Name)) {
      listing.VqfFiles.push_back(std::move(entry.Name));
    }
  }
  return listing;
}

}  // namespace belvane
