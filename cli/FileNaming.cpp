#include "cli/FileNaming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "cli/InputFile.h"
#include "cli/Messages.h"
#include "io/DiskWatch.h"
#include "io/Folder.h"
#include "io/IoError.h"
#include "io/Mounts.h"
#include "io/Paths.h"
#include "io/TemporaryName.h"
#include "order/NameOrder.h"
#include "vqf/FolderListing.h"

namespace belvane::cli {
namespace {

std::vector<std::string> SplitList(const std::string& list, char separator) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(separator, start);
    if (end == std::string::npos) end = list.size();
    // No file has an empty name; an empty line or two separators in a row name nothing.
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// stat(2), links followed, with the disk watched meanwhile.
bool LookedAt(const std::string& path, struct stat& info) {
  const DiskCall call("stat");
  return ::stat(path.c_str(), &info) == 0;
}

class FolderWalk {
 public:
  // `remembersEveryFolder`: a folder may be reached by two names (see FirstVisit).
  FolderWalk(FileSystem& fileSystem, const std::function<void(const NamedFile&)>& each,
             bool remembersEveryFolder)
      : fileSystem_(fileSystem), each_(each), remembersEveryFolder_(remembersEveryFolder) {}

  void Name(const std::string& path, bool recursive) {
    const DiskSubject subject(path);
    struct stat info {};
    // A link named by the user is followed: it is the user's choice of folder.
    if (!recursive || !LookedAt(path, info) || !S_ISDIR(info.st_mode)) return each_({path, Place(path)});
    try {
      Walk(Folder::OpenNamed(path));
    } catch (const Error& error) {
      Failed(path, error);
    }
  }

  bool AnyFailed() const { return anyFailed_; }

 private:
  // A folder being walked: its sub-folders in the window's order, and the next one to walk.
  struct Level {
    FolderPtr Walked;
    std::vector<std::string> Subfolders;
    std::size_t Next = 0;
  };

  // Depth first without recursion, so no depth of folders can exhaust the stack; a folder is
  // held open only while sub-folders of it are still to be opened.
  void Walk(FolderPtr root) {
    std::vector<Level> levels;
    Enter(std::move(root), levels);
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.Next == level.Subfolders.size()) {
        level.Walked->Close();
        onTheWay_.erase(level.Walked->Identity());
        levels.pop_back();
        continue;
      }
      FolderPtr subfolder = OpenSubfolder(level.Walked, level.Subfolders[level.Next++]);
      if (level.Next == level.Subfolders.size()) level.Walked->Close();
      if (subfolder) Enter(std::move(subfolder), levels);
    }
  }

  // Hands out the folder's files in the window's order and adds it as a level, unless it was
  // walked already.
  void Enter(FolderPtr folder, std::vector<Level>& levels) {
    if (!FirstVisit(*folder)) return;
    const DiskSubject subject(folder->Path());
    FolderListing listing;
    try {
      listing = ListFolder(Place(folder, std::string()), kWalkListing, fileSystem_);
    } catch (const Error& error) {
      Failed(folder->Path(), error);
      return;
    }
    SortNames(listing.VqfFiles);
    for (std::string& name : listing.VqfFiles) {
      const NamedFile file{JoinPath(folder->Path(), name), Place(folder, std::move(name))};
      const DiskSubject fileSubject(file.Path);
      each_(file);
    }
    SortNames(listing.Subfolders);
    onTheWay_.insert(folder->Identity());
    levels.push_back({std::move(folder), std::move(listing.Subfolders), 0});
  }

  // Following no link, the walk comes to a folder it walked before only through a folder
  // mounted inside itself, which leads back to one on the way down to it; a file system
  // mounted at a second place; or a folder named again. The folders on the way down are
  // always at hand, so the walk's memory grows with the tree's depth; every folder walked is
  // remembered only where one of the other two can happen.
  bool FirstVisit(const Folder& folder) {
    if (onTheWay_.count(folder.Identity()) > 0) return false;
    return !remembersEveryFolder_ || visited_.insert(folder.Identity()).second;
  }

  // Nothing when it cannot be walked.
  FolderPtr OpenSubfolder(const FolderPtr& parent, const std::string& name) {
    const std::string path = JoinPath(parent->Path(), name);
    try {
      return Folder::OpenWithin(parent, name);
    } catch (const SystemError& error) {
      // Gone since the listing, or now a link or a file: passed over, as the listing would
      // have passed over it.
      const int number = error.Number();
      if (number != ENOENT && number != ELOOP && number != ENOTDIR) Failed(path, error);
    } catch (const Error& error) {
      Failed(path, error);
    }
    return nullptr;
  }

  void Failed(const std::string& path, const Error& error) {
    anyFailed_ = true;
    ReportAbout(path, error.what());
  }

  FileSystem& fileSystem_;
  const std::function<void(const NamedFile&)>& each_;
  const bool remembersEveryFolder_;
  // The folders of the current depth, and where remembersEveryFolder_, every one walked.
  std::set<FileIdentity> onTheWay_;
  std::set<FileIdentity> visited_;
  bool anyFailed_ = false;
};

}  // namespace

void AddFileNaming(CLI::App& command, FileNaming& naming, const std::string& fileHelp) {
  command.add_option("FILE", naming.Arguments, fileHelp);
  command.add_flag("-r,--recursive", naming.Recursive,
                   "Walk each folder named: its VQF files in the window's order, then its sub-folders.");
  CLI::Option* list = command
                          .add_option("--files-from", naming.FilesFrom,
                                      "Also take the files named in LIST (- for standard input), one a line.")
                          ->type_name("LIST");
  command
      .add_flag("-0,--null", naming.Null, "The names of --files-from end with a zero byte, not a line break.")
      ->needs(list);
}

void RequireSomeFile(const FileNaming& naming) {
  if (naming.Arguments.empty() && !naming.FilesFrom) throw CLI::RequiredError("FILE or --files-from");
}

NamingResult ForEachNamedFile(const FileNaming& naming, const std::function<void(const NamedFile&)>& each,
                              FileSystem& fileSystem) {
  NamingResult result;
  std::vector<std::string> listed;
  if (naming.FilesFrom) {
    try {
      InputFile list(*naming.FilesFrom);
      listed = SplitList(ReadWhole(list), naming.Null ? '\0' : '\n');
    } catch (const Error& error) {
      ReportAbout(InputName(*naming.FilesFrom), error.what());
      result.ListRefused = true;
      return result;
    }
  }
  const bool namedAgainMayBe = naming.Arguments.size() + listed.size() > 1;
  FolderWalk walk(fileSystem, each, naming.Recursive && (namedAgainMayBe || SomeFileSystemMountedTwice()));
  for (const std::string& name : naming.Arguments) walk.Name(name, naming.Recursive);
  for (const std::string& name : listed) walk.Name(name, naming.Recursive);
  result.AnyFailed = walk.AnyFailed();
  return result;
}

}  // namespace belvane::cli
