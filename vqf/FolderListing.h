#pragma once
// Which entries of a folder Belvane takes: its VQF files and its sub-folders, for the window's
// lists and the companion's -r walk alike. They differ in two things only, each on purpose
// and named in ListingChoices; the order of the names is order/'s SortNames for both.
#include <string>
#include <string_view>
#include <vector>

#include "io/FileSystem.h"

namespace belvane {

struct ListingChoices {
  // Whether a symbolic link is taken as what it names, a folder or a VQF file. The window
  // takes it, so a person can go where it leads and tag what it shows; the walk passes over
  // every link, so a loop of links cannot walk a tree again and again, no folder is walked
  // twice, and nothing a walk reaches lies outside the folders it walked.
  bool FollowsLinks = true;
  // The names left out beside hidden ones; none when null. The window lists every file like
  // any entry, ~temporary.vqf included; the walk leaves out the files writers write their new
  // versions through, so show -r never reads half a new version and write -r never writes one.
  bool (*LeavesOut)(std::string_view name) = nullptr;
};

// What the window's lists take.
inline constexpr ListingChoices kWindowListing{true, nullptr};

struct FolderListing {
  // Regular files, a symbolic link to one included where links are followed, whose names
  // match MatchesVqfMask.
  std::vector<std::string> VqfFiles;
  std::vector<std::string> Subfolders;
};

// The folder's entries as `choices` takes them, in the order the folder gives them; a name
// beginning with '.' is never taken. Raises what listing the folder raises.
FolderListing ListFolder(const Place& folder, const ListingChoices& choices, FileSystem& fileSystem);

}  // namespace belvane
