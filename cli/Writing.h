#pragma once
// What every writing subcommand (write, apply, rename) shares: its options for waiting,
// quiet and the modification time, and Ctrl+C, which ends a wait for another writer at once
// and stops the work before the next file, leaving nothing behind.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "cli/FileNaming.h"
#include "io/WriterTurn.h"

namespace belvane::cli {

class WriteProgress;

struct WritingOptions {
  bool dryRun = false;
  bool quiet = false;
  bool keepModificationTime = false;
  // --wait as given; empty for no limit.
  std::string wait;
};

// Said of a writing subcommand given no file at all.
inline constexpr const char* kNoFileNamed = "no FILE given, nor --files-from";

// Whether any file is named, as FILE or through --files-from.
inline bool NamesSomeFile(const FileNaming& naming) { return !naming.Arguments.empty() || naming.FilesFrom; }

// Registers --dry-run, -q/--quiet, --wait and, when `keepsModificationTime`, --keep-mtime.
void AddWritingOptions(CLI::App& command, WritingOptions& options, bool keepsModificationTime);

// The time limit --wait asked for: none without one. Nothing, after saying why, when its
// value is not a number of seconds.
std::optional<std::optional<std::chrono::milliseconds>> WaitLimit(const WritingOptions& options);

// While it lives, Ctrl+C (SIGINT) and SIGTERM do not end the process: they are noted, and
// the waits and the batch ask whether one came.
class Interruption {
 public:
  Interruption();
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  static bool Requested();
  // Ends the process as the signal requested would have without this, SIGINT where none was.
  [[noreturn]] static void EndNow();
  // The exit status of a command that stopped for it: 128 + SIGINT, as a shell reports it.
  static int ExitStatus();
};

// How each file waits for its folder's turn: for `limit`, telling once per folder through
// `progress` after a second that it waits, and ending when an Interruption is requested.
TurnWaiting WaitingFor(std::optional<std::chrono::milliseconds> limit, WriteProgress& progress);

// "belvane-cli: interrupted; FILE and the files after it were not written", or without a
// file when none was on.
void ReportInterruption(const std::string& file);

}  // namespace belvane::cli
