/*
 * Declares --jobs, with its range checked during parsing, and settles the number of jobs to use.
 */
#include "cli/Jobs.h"

#include "io/DiskWatch.h"
#include "io/Paths.h"
#include "io/RemovableMedia.h"

namespace belvane::cli {

void AddJobsOption(CLI::App& command, std::optional<std::size_t>& jobs, bool writesFolders) {
  command
      .add_option("--jobs", jobs,
                  writesFolders
                      ? "Look at N files, and write N folders, at once (default 16; 1 on removable FAT)."
                      : "Look at N files at once (default 16; 1 on removable FAT).")
      ->type_name("N")
      ->check(CLI::Range(std::size_t{1}, kMostJobs));
}

std::size_t JobsFor(const std::optional<std::size_t>& given, const std::string& firstFile) {
  // A given number wins before the disk is asked anything.
  if (given) return *given;
  // Set before the folder is asked, so the disk call below runs with this file as its subject.
  const DiskSubject subject(firstFile);
  return OnRemovableFatLike(DirectoryOf(firstFile)) ? 1 : kDefaultJobs;
}

}  // namespace belvane::cli
