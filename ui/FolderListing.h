#pragma once
// A folder's reading as the lists take it: its subdirectories, and its "*.vqf" files held in
// one block. It is made on the thread that read the folder, which lets the names it read go
// there, while the window goes on.
#include <memory>
#include <string>
#include <vector>

#include "io/FileSystem.h"
#include "order/NameBlock.h"

namespace belvane::ui {

struct FolderListing {
  std::vector<std::string> Subdirectories;
  NameBlock Files;
};

// ReadDirectory's reading of `directory`, which must be canonical; raises as that does.
FolderListing ReadListing(const std::string& directory, FileSystem& fileSystem);

// A reading already made of the folder a move goes to, taken instead of reading it again.
struct EarlierListing {
  std::string Directory;
  std::shared_ptr<FolderListing> Listing;
};

}  // namespace belvane::ui
