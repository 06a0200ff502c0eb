#pragma once
// How a subcommand is told which files to work on: FILE arguments, folders walked with -r,
// and names read from a list with --files-from (separated by line breaks, or with -0 by
// zero bytes). `show`, `write` and `rename` all name their files through here, so each takes
// the same files in the same order.
#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/FileSystem.h"
#include "io/Place.h"
#include "io/TemporaryFileGuard.h"
#include "io/TemporaryName.h"
#include "vqf/FolderListing.h"

namespace belvane::cli {

// The walk's listing: no symbolic link followed, the writers' files left out.
inline constexpr ListingChoices kWalkListing{false, IsWritersTemporaryName};

struct FileNaming {
  std::vector<std::string> Arguments;
  bool Recursive = false;
  std::optional<std::string> FilesFrom;  // a path, or "-" for standard input
  bool Null = false;
};

// Adds FILE..., -r/--recursive, --files-from=FILE|- and -0/--null to `command`. FILE is
// optional there; RequireSomeFile says when nothing at all was named.
void AddFileNaming(CLI::App& command, FileNaming& naming, const std::string& fileHelp);

// Raises the parser's usage error when neither a FILE nor --files-from was given; for a
// subcommand's callback, which the parser runs within its parse.
void RequireSomeFile(const FileNaming& naming);

// One file a subcommand is handed.
struct NamedFile {
  // As it is shown: the name as given, or a walked folder's path and the file's name.
  std::string Path;
  // Where it is reached: the name as given, its symbolic links followed; or, for a file a walk
  // met, its name in the folder the walk opened, never followed where it is a link.
  Place At;
};

struct NamingResult {
  // A folder could not be walked; each was reported on standard error as it was met.
  bool AnyFailed = false;
  // The list of names could not be read (said on standard error): no file was handed out.
  bool ListRefused = false;
};

// Hands out every file named, in order: the FILE arguments first, then the list's names.
// Without -r each name is handed out as it stands, a folder too (reading it then refuses it
// as it refuses anything that is not a regular file). With -r a name that is a folder, or a
// symbolic link to one, is walked instead: its VQF files as the window's listing takes them
// (vqf/FolderListing.h) and in its order, then each sub-folder in that order, walked the same
// way, but for the walk's two choices: no symbolic link met in a walk is followed, to a folder
// or to a file, and the files the writers write through (IsWritersTemporaryName) are left out.
// Each folder is opened relative to the one it was listed in, never through a link, and each
// file handed out is a name in its open folder (NamedFile::At), so a folder swapped for a link
// meanwhile leads nothing outside the tree. Only the folders of the walk's current depth stay
// open (Folder). A folder reached twice is walked once. The list is read whole before the
// first file is handed out.
NamingResult ForEachNamedFile(const FileNaming& naming, const std::function<void(const NamedFile&)>& each,
                              FileSystem& fileSystem = RealFileSystem());

// Said of a writer's temporary file while another writer's turn in its folder is going on
// (TemporaryFileGuard).
inline constexpr std::string_view kWrittenByAnotherWriter = "Another writer is writing through this file now";

}  // namespace belvane::cli
