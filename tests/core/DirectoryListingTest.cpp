// The POSIX directory listing: every entry once, with what it is, a symbolic link taken for
// what it names, and the errors of a folder that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/Directories.h"
#include "io/IoError.h"
#include "io/PosixFileSystem.h"
#include "tests/support/TempDir.h"
#include "vqf/FolderListing.h"

namespace belvane {
namespace {

using Kind = FileStatus::Kind;
using testing::TempDir;

// Gathers the listing into a map sorted by name, so a comparison does not depend on the order in
// which List returns its entries.
std::map<std::string, Kind> Listed(FileSystem& files, const std::string& directory) {
  std::map<std::string, Kind> kinds;
  for (const ListedEntry& entry : files.List(directory)) {
    // emplace keeps the first entry and returns false for a name already there. Without this check
    // the map would swallow a duplicate and the comparison would still pass.
    EXPECT_TRUE(kinds.emplace(entry.Name, entry.Type).second) << entry.Name << " listed twice";
  }
  return kinds;
}

TEST(DirectoryListingTest, TellsFoldersFromFilesAndFollowsLinks) {
  TempDir dir;
  dir.Write("song.vqf", "x");
  dir.Write(".hidden.vqf", "x");
  // The byte E9 followed by a dot is not valid UTF-8, so the name must come back as raw bytes,
  // neither converted nor dropped.
  dir.Write("caf\xe9.vqf", "x");
  ASSERT_EQ(::mkdir(dir.File("music").c_str(), 0700), 0);
  // Link targets are relative and resolve against the folder that holds the link, not the working
  // directory of the test.
  ASSERT_EQ(::symlink("music", dir.File("to-music").c_str()), 0);
  ASSERT_EQ(::symlink("song.vqf", dir.File("to-song.vqf").c_str()), 0);
  ASSERT_EQ(::symlink("missing", dir.File("dangling.vqf").c_str()), 0);
  // A link that names itself cannot be resolved. It must be listed as Other, as the dangling link
  // is, rather than make the whole listing fail.
  ASSERT_EQ(::symlink("loop.vqf", dir.File("loop.vqf").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("pipe.vqf").c_str(), 0600), 0);
  PosixFileSystem files;
  const std::map<std::string, Kind> expected{
      {".hidden.vqf", Kind::Regular}, {"caf\xe9.vqf", Kind::Regular}, {"dangling.vqf", Kind::Other},
      {"loop.vqf", Kind::Other},      {"music", Kind::Directory},     {"pipe.vqf", Kind::Other},
      {"song.vqf", Kind::Regular},    {"to-music", Kind::Directory},  {"to-song.vqf", Kind::Regular},
  };
  EXPECT_EQ(Listed(files, dir.Path()), expected);
  // An empty folder gives an empty map, so the "." and ".." entries that POSIX reports must have
  // been left out.
  EXPECT_TRUE(Listed(files, dir.File("music")).empty());
  // Which entries are links themselves, whatever they name.
  std::set<std::string> links;
  for (const ListedEntry& entry : files.List(dir.Path()))
    if (entry.SymbolicLink) links.insert(entry.Name);
  EXPECT_EQ(links, (std::set<std::string>{"dangling.vqf", "loop.vqf", "to-music", "to-song.vqf"}));
}

// The window's lists and the companion's walk take a folder by one rule, and differ only in
// the two choices each makes.
TEST(DirectoryListingTest, TheWindowAndTheWalkDifferInTheirTwoChoicesAlone) {
  TempDir dir;
  for (const char* name :
       {"song.vqf", "B.VQF", ".hidden.vqf", "notes.txt", "~temporary.vqf", "~TEMPORARY.VQF"})
    dir.Write(name, "x");
  for (const char* folder : {"music", ".git", "dir.vqf"})
    ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0700), 0);
  ASSERT_EQ(::symlink("music", dir.File("to-music").c_str()), 0);
  ASSERT_EQ(::symlink("song.vqf", dir.File("to-song.vqf").c_str()), 0);
  ASSERT_EQ(::symlink("missing", dir.File("dangling.vqf").c_str()), 0);
  PosixFileSystem files;
  const auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };

  const FolderListing window = ListFolder(dir.Path(), kWindowListing, files);
  EXPECT_EQ(sorted(window.VqfFiles), (std::vector<std::string>{"B.VQF", "song.vqf", "to-song.vqf",
                                                               "~TEMPORARY.VQF", "~temporary.vqf"}));
  EXPECT_EQ(sorted(window.Subfolders), (std::vector<std::string>{"dir.vqf", "music", "to-music"}));

  const ListingChoices walk{false, [](std::string_view name) { return name == "~temporary.vqf"; }};
  const FolderListing walked = ListFolder(dir.Path(), walk, files);
  EXPECT_EQ(sorted(walked.VqfFiles), (std::vector<std::string>{"B.VQF", "song.vqf", "~TEMPORARY.VQF"}));
  EXPECT_EQ(sorted(walked.Subfolders), (std::vector<std::string>{"dir.vqf", "music"}));
}

TEST(DirectoryListingTest, AFolderThatCannotBeReadRaisesItsMessage) {
  TempDir dir;
  const std::string file = dir.Write("song.vqf", "x");
  PosixFileSystem files;
  // The system reports a missing last component and a missing parent with the same error number,
  // yet the messages must differ. The third case lists a regular file as if it were a folder.
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir.File("missing"), messages::kFileNotFound},
      {dir.File("missing/deeper"), messages::kInvalidFilename},
      {file, messages::kInvalidFilename},
  };
  for (const auto& test : cases) {
    try {
      files.List(test.path);
      // Reached only when List returns normally; without it, a listing that raised nothing would
      // pass unnoticed.
      ADD_FAILURE() << test.path << " was listed";
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), test.message) << test.path;
    }
  }
}

// A file is "not found", and a folder on its way "Invalid filename", only when the folder is
// missing; where the folder cannot be looked at for another cause (a FUSE daemon that died,
// the working folder gone from under the process), that cause is what the system said.
TEST(DirectoryListingTest, ALookupThatFindsNothingSaysWhyItsFolderCannotBeReached) {
  TempDir dir;
  const std::string file = dir.Write("song.vqf", "x");
  ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.File("missing.vqf"), messages::kFileNotFound},
      {dir.File("missing/song.vqf"), messages::kInvalidFilename},
      {file + "/song.vqf", messages::kInvalidFilename},
      {dir.File("loop/song.vqf"), "I/O error 40"},
  };
  for (const auto& test : cases) {
    try {
      ThrowLookupError(ENOENT, test.path);
    } catch (const IoError& error) {
      EXPECT_EQ(error.what(), test.message) << test.path;
    }
  }
}

}  // namespace
}  // namespace belvane
