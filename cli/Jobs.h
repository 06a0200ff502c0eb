#pragma once
// `--jobs=N`: how many files `show`, `write`, `apply` and `rename` look at, and how many
// folders a batch writes, at once. The default suits the disk: many requests in flight for
// an SSD, a network share or a disk array, one at a time on a removable FAT-like stick or
// card, which only slows down when asked for several files together.
#include <CLI/CLI.hpp>

#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "cli/FileNaming.h"

namespace belvane::cli {

inline constexpr std::size_t kDefaultJobs = 16;
inline constexpr std::size_t kMostJobs = 32;

// Adds --jobs=N (1 to kMostJobs) to `command`.
void AddJobsOption(CLI::App& command, std::optional<std::size_t>& jobs);

// The number given, else the default for the folders the files are in: those of the FILE
// arguments (a folder itself with -r) and that of `firstFile`, the first file handed out.
std::size_t JobsFor(const std::optional<std::size_t>& given, const FileNaming& naming,
                    const std::string& firstFile);

// The number given, else the default for `folders`.
std::size_t JobsForFolders(const std::optional<std::size_t>& given, const std::set<std::string>& folders);

}  // namespace belvane::cli
