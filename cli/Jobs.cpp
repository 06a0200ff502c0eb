#include "cli/Jobs.h"

#include <sys/stat.h>

#include "io/Paths.h"
#include "io/RemovableMedia.h"

namespace belvane::cli {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void AddJobsOption(CLI::App& command, std::optional<std::size_t>& jobs) {
  command
      .add_option("--jobs", jobs,
                  "Look at N files, and write N folders, at once (default 16; 1 on removable FAT).")
      ->type_name("N")
      ->check(CLI::Range(std::size_t{1}, kMostJobs));
}

std::size_t JobsFor(const std::optional<std::size_t>& given, const FileNaming& naming,
                    const std::string& firstFile) {
  if (given) return *given;
  std::set<std::string> folders{DirectoryOf(firstFile)};
  for (const std::string& name : naming.Arguments)
    folders.insert(naming.Recursive && IsFolder(name) ? name : DirectoryOf(name));
  return JobsForFolders(given, folders);
}

std::size_t JobsForFolders(const std::optional<std::size_t>& given, const std::set<std::string>& folders) {
  if (given) return *given;
  for (const std::string& folder : folders)
    if (OnRemovableFatLike(folder)) return 1;
  return kDefaultJobs;
}

}  // namespace belvane::cli
