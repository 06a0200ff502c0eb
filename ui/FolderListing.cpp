/*
 * Reads a directory and packs its file names into one block, handing the subdirectory names over
 * uncopied.
 */
#include "ui/FolderListing.h"

#include "ui/DirectoryScan.h"

namespace belvane::ui {

FolderListing ReadListing(const std::string& directory, FileSystem& fileSystem) {
  DirectoryContents contents = ReadDirectory(directory, fileSystem);
  return {std::move(contents.Subdirectories), NameBlock(std::move(contents.VqfFiles))};
}

}  // namespace belvane::ui
