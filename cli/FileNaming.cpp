#include "cli/FileNaming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <unordered_set>

#include "cli/InputFile.h"
#include "cli/Messages.h"
#include "io/Directories.h"
#include "io/DiskWatch.h"
#include "io/IoError.h"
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

// The walk's listing: linked folders passed over, the writers' files left out.
constexpr ListingChoices kWalkListing{false, IsWritersTemporaryName};

class FolderWalk {
 public:
  FolderWalk(FileSystem& fileSystem, const std::function<void(const std::string&)>& each)
      : fileSystem_(fileSystem), each_(each) {}

  void Name(const std::string& path, bool recursive) {
    const DiskSubject subject(path);
    struct stat info {};
    // A link named by the user is followed: it is the user's choice of folder.
    if (!recursive || !LookedAt(path, info) || !S_ISDIR(info.st_mode)) return each_(path);
    try {
      Walk({path, fileSystem_.Resolve(path), FileIdentity{info.st_dev, info.st_ino}});
    } catch (const Error& error) {
      Failed(path, error);
    }
  }

  bool AnyFailed() const { return anyFailed_; }

 private:
  struct Folder {
    std::string Path;      // as it will be handed out
    std::string Resolved;  // with no link and no "..", to know a file met twice
    FileIdentity Identity;
  };

  // Depth first without recursion, so no depth of folders can exhaust the stack.
  void Walk(Folder root) {
    std::vector<Folder> pending;
    pending.push_back(std::move(root));
    while (!pending.empty()) {
      const Folder folder = std::move(pending.back());
      pending.pop_back();
      if (!visited_.insert(folder.Identity).second) continue;
      std::vector<Folder> subfolders = TakeFolder(folder);
      std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(pending));
    }
  }

  // Hands out the folder's files and returns its sub-folders, both in the window's order.
  std::vector<Folder> TakeFolder(const Folder& folder) {
    const DiskSubject subject(folder.Path);
    FolderListing listing;
    try {
      listing = ListFolder(folder.Path, kWalkListing, fileSystem_);
    } catch (const Error& error) {
      Failed(folder.Path, error);
      return {};
    }
    std::vector<std::string>& files = listing.VqfFiles;
    std::vector<std::string>& folders = listing.Subfolders;
    SortNames(files);
    for (const std::string& name : files) TakeFile(folder, name, listing.LinkedVqfFiles.count(name) > 0);
    SortNames(folders);
    std::vector<Folder> subfolders;
    for (const std::string& name : folders) {
      const std::string path = JoinPath(folder.Path, name);
      try {
        // Looked at again, so a folder replaced by a link meanwhile is not followed either.
        const std::optional<FileStatus> status = fileSystem_.LinkStatus(path);
        if (status && status->Type == FileStatus::Kind::Directory)
          subfolders.push_back({path, JoinPath(folder.Resolved, name), status->Identity});
      } catch (const Error& error) {
        Failed(path, error);
      }
    }
    return subfolders;
  }

  // A file met twice, through a link to it or as a link's target, is handed out the first
  // time only, so a write never writes it twice and apply is never given it twice.
  void TakeFile(const Folder& folder, const std::string& name, bool linked) {
    const std::string path = JoinPath(folder.Path, name);
    std::string resolved = JoinPath(folder.Resolved, name);
    if (linked) {
      try {
        resolved = fileSystem_.Resolve(path);
      } catch (const Error&) {
        // Gone meanwhile: the reading of the file will say so.
      }
    }
    if (!taken_.insert(std::move(resolved)).second) return;
    const DiskSubject subject(path);
    each_(path);
  }

  void Failed(const std::string& path, const Error& error) {
    anyFailed_ = true;
    ReportAbout(path, error.what());
  }

  FileSystem& fileSystem_;
  const std::function<void(const std::string&)>& each_;
  std::set<FileIdentity> visited_;
  std::unordered_set<std::string> taken_;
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

NamingResult ForEachNamedFile(const FileNaming& naming, const std::function<void(const std::string&)>& each,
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
  FolderWalk walk(fileSystem, each);
  for (const std::string& name : naming.Arguments) walk.Name(name, naming.Recursive);
  for (const std::string& name : listed) walk.Name(name, naming.Recursive);
  result.AnyFailed = walk.AnyFailed();
  return result;
}

}  // namespace belvane::cli
