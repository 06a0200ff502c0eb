#pragma once
// Paths read from input that someone else may have shaped (apply's JSON), reached one folder
// at a time, each folder held open (io/Folder.h). A symbolic link on the way, the last name's
// included, is followed only where root or the user running the program made it: a folder
// another user swaps for a link of theirs cannot lead a write elsewhere, while the user's own
// links, and the system's, lead where they always did.
#include <map>
#include <string>

#include "io/Folder.h"
#include "io/Place.h"

namespace belvane {

namespace messages {
inline constexpr const char* kOthersLink = "Symbolic link of another user not followed";
}  // namespace messages

class GivenPaths {
 public:
  // Where `path` leads: a name in an open folder, which need not exist yet. Raises "Invalid
  // filename" where a folder on the way is missing or is none, kOthersLink for a link
  // another user made, and what opening a folder raises besides. The folders of paths given
  // before are kept and serve again, so the files of one folder share it.
  Place Reach(const std::string& path);

 private:
  FolderPtr FolderAt(const std::string& directory);
  FolderPtr Start(bool absolute);
  // Goes down `path`'s names from `folder`, each through a link only where it is trusted.
  FolderPtr Descend(FolderPtr folder, const std::string& path, int& linksLeft);
  FolderPtr Step(const FolderPtr& folder, const std::string& name, int& linksLeft);

  std::map<std::string, FolderPtr> folders_;
};

}  // namespace belvane
