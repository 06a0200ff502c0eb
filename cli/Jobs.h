#pragma once
// `--jobs=N`: how many files `show`, `write`, `apply` and `rename` look at, and how many
// folders a batch writes, at once. The default suits the disk: many requests in flight for
// an SSD, a network share or a disk array, one at a time on a removable FAT-like stick or
// card, which only slows down when asked for several files together.
#include <CLI/CLI.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "io/Place.h"

namespace belvane::cli {

inline constexpr std::size_t kDefaultJobs = 16;
inline constexpr std::size_t kMostJobs = 32;

// Adds --jobs=N (1 to kMostJobs) to `command`; its help names the folders written at once
// where `writesFolders`.
void AddJobsOption(CLI::App& command, std::optional<std::size_t>& jobs, bool writesFolders);

// The number given, else the default for the folder of `firstFile`, the first file a command
// works on. Only that folder is asked: another named file may lie on a disk that does not
// answer, which the work on that file, in its turn, is to meet and name.
std::size_t JobsFor(const std::optional<std::size_t>& given, const std::string& firstFile);

}  // namespace belvane::cli
