/*
 * Resolves a path to a real folder, reads its names in sorted order, and finds the folder the
 * program runs in. ReadMove joins the first two steps for a move of the lists. Failures leave as
 * I/O errors, and LastWorkingDirectory alone catches one, to try a second source.
 */
#include "ui/DirectoryScan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "io/Directories.h"
#include "io/FileSystem.h"
#include "io/IoError.h"
#include "order/NameOrder.h"
#include "vqf/FolderListing.h"

namespace belvane::ui {

std::string CanonicalDirectory(const std::string& path, FileSystem& fileSystem) {
  const std::string resolved = fileSystem.Resolve(path);
  // The resolved path holds no symbolic link, so the entry itself is what it names.
  const std::optional<FileStatus> status = fileSystem.LinkStatus(resolved);
  // The entry can be gone between resolving and this look at it.
  if (!status) ThrowLookupError(ENOENT, resolved);
  if (status->Type != FileStatus::Kind::Directory) ThrowErrno(ENOTDIR);
  return resolved;
}

DirectoryContents ReadDirectory(const std::string& path, FileSystem& fileSystem) {
  FolderListing listing = ListFolder(path, kWindowListing, fileSystem);
  DirectoryContents contents{std::move(listing.Subfolders), std::move(listing.VqfFiles)};
  // The order the companion lists a folder in too.
  SortNames(contents.Subdirectories);
  SortNames(contents.VqfFiles);
  return contents;
}

DirectoryMove ReadMove(const std::string& path, const std::string& shown, FileSystem& fileSystem) {
  DirectoryMove move{CanonicalDirectory(path, fileSystem), std::nullopt};
  // Both sides need to be resolved paths for this to match; Contents left unset means the folder
  // is already on show.
  if (move.Directory != shown) move.Contents = ReadDirectory(move.Directory, fileSystem);
  return move;
}

std::string WorkingDirectory() {
  // With a null buffer getcwd allocates one as long as the path needs, which is the caller's to
  // free.
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  if (!path) ThrowErrno(errno);
  return path.get();
}

std::string LastWorkingDirectory() {
  try {
    return WorkingDirectory();
  } catch (const Error&) {
    // The kernel still knows the removed directory's path and marks it.
    static const std::string kRemoved = " (deleted)";
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/cwd", link.data(), link.size());
    // readlink cuts a long path without saying so, so a filled buffer counts as cut. The error
    // from WorkingDirectory goes on instead.
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) throw;
    link.resize(static_cast<std::size_t>(length));
    // "/a/b (deleted)" becomes "/a/b". The mark must be shorter than the link, so something is
    // left for front() below.
    if (link.size() > kRemoved.size() &&
        link.compare(link.size() - kRemoved.size(), kRemoved.size(), kRemoved) == 0)
      link.resize(link.size() - kRemoved.size());
    // The kernel can also give a path that does not start at the root, and no folder above could
    // be found from that.
    if (link.front() != '/') throw;
    return link;
  }
}

}  // namespace belvane::ui
