#pragma once
// One reading of a directory for the directory and file lists. Names are the directory's
// bytes: the sort compares a readable form of each name, but what the lists get back is
// always the name as read, never rebuilt from that lossy form.
#include <optional>
#include <string>
#include <vector>

#include "io/FileSystem.h"

namespace belvane::ui {

struct DirectoryContents {
  // Each in the order of SortNames (order/NameOrder.h).
  // As kWindowListing (vqf/FolderListing.h) takes them.
  std::vector<std::string> Subdirectories;
  std::vector<std::string> VqfFiles;
};

// The absolute path with symbolic links and "..", raising the I/O error when it cannot be
// entered.
std::string CanonicalDirectory(const std::string& path, FileSystem& fileSystem = RealFileSystem());
// Raises the I/O error when the directory cannot be read.
DirectoryContents ReadDirectory(const std::string& path, FileSystem& fileSystem = RealFileSystem());

// What a move of the lists to `path` reads: the folder it reaches, and what that holds unless it
// is `shown`, the folder on show, which is not read again.
struct DirectoryMove {
  std::string Directory;
  std::optional<DirectoryContents> Contents;
};
DirectoryMove ReadMove(const std::string& path, const std::string& shown, FileSystem& fileSystem);

std::string WorkingDirectory();
// The working directory, or when it has been removed the path it had, so a folder above it
// can still be found.
std::string LastWorkingDirectory();

}  // namespace belvane::ui
