#pragma once
// The options every writing subcommand (write, apply, rename) shares: --dry-run, -q, --wait,
// --keep-mtime and --jobs, and how a file waits for its folder's turn.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "cli/FileNaming.h"
#include "io/WriterTurn.h"

namespace belvane::cli {

class WriteProgress;

struct WritingOptions {
  bool DryRun = false;
  bool Quiet = false;
  bool KeepModificationTime = false;
  // --wait as given; empty for no limit.
  std::string Wait;
  // --jobs as given; empty for the default that suits the disk (JobsFor).
  std::optional<std::size_t> Jobs;
};

// Said of a writing subcommand given no file at all.
inline constexpr const char* kNoFileNamed = "no FILE given, nor --files-from";

// Whether any file is named, as FILE or through --files-from.
inline bool NamesSomeFile(const FileNaming& naming) { return !naming.Arguments.empty() || naming.FilesFrom; }

// Registers --dry-run, -q/--quiet, --wait, --jobs and, when `keepsModificationTime`, --keep-mtime.
void AddWritingOptions(CLI::App& command, WritingOptions& options, bool keepsModificationTime);

// The time limit --wait asked for: none without one. Nothing, after saying why, when its
// value is not a number of seconds.
std::optional<std::optional<std::chrono::milliseconds>> WaitLimit(const WritingOptions& options);

// How each file waits for its folder's turn: for `limit`, telling once per folder through
// `progress` after a second that it waits, and ending when an Interruption is requested.
TurnWaiting WaitingFor(std::optional<std::chrono::milliseconds> limit, WriteProgress& progress);

}  // namespace belvane::cli
