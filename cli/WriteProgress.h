#pragma once
// What a writing command tells a person while it works. On a terminal, one line on standard
// error that rewrites itself, "n/N NAME percent"; a failed or refused file always, in the
// companion's message form; the status lines on standard output, the line cleared first so
// nothing runs into it.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "io/LockTable.h"
#include "vqf/Batch.h"

namespace belvane::cli {

// What became of a file, as its status line on standard output says it.
enum class Outcome {
  Written,
  // The file holds its new version, but a step after that failed.
  WrittenMaybe,
  Failed,
  Refused,
  Unchanged,
  Renamed,
  RenamedMaybe,
  WouldRename,
};

class WriteProgress {
 public:
  // `total`: the files to be written, the N of "n/N". `quiet`: no line and no `unchanged`;
  // `draws`: a line on a terminal, unless quiet.
  WriteProgress(std::size_t total, bool quiet, bool draws);
  ~WriteProgress();
  WriteProgress(const WriteProgress&) = delete;
  WriteProgress& operator=(const WriteProgress&) = delete;

  // Each file started counts as the next of the N.
  BatchCallbacks Callbacks();
  // A file refused or failed, on standard error.
  void ReportFailure(const std::string& name, const std::string& reason);
  // That a file waits for another writer of `directory`, `holder` (and its user) when known.
  void ReportNotice(const std::string& directory, const std::optional<LockHolder>& holder);
  // "OUTCOME NAME" on standard output, such as "written a.vqf"; Unchanged only when not
  // quiet.
  void ReportStatus(Outcome outcome, const std::string& name);
  // Takes the line away, so what follows starts at the line's start.
  void Clear();

 private:
  void Start(const std::string& name);
  void Draw(int percent);

  const bool drawn_;
  const bool quiet_;
  const std::size_t total_;
  const std::size_t width_;
  std::size_t started_ = 0;
  std::string name_;
  // What the line shows now; empty when it is clear.
  std::string line_;
  int percent_ = -1;
};

}  // namespace belvane::cli
