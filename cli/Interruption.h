#pragma once
// Ctrl+C for the writing subcommands: it ends a wait for another writer at once and stops
// the work before the next file, leaving nothing behind.
#include <string>

namespace belvane::cli {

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

// "belvane-cli: FILE: interrupted; this file and those after it are as they were", or
// without a file when none was on.
void ReportInterruption(const std::string& file);

}  // namespace belvane::cli
