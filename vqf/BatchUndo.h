#pragma once
// Taking a batch back: the headers of each file it replaced, kept in memory up to a limit, and
// the entries of the batch that gives them back (HeaderRestore.h). Nothing is kept on disk.
#include <cstdint>
#include <string>
#include <vector>

#include "vqf/Batch.h"

namespace belvane {

// What one batch's undo keeps at most: both headers and the name of every file it keeps.
inline constexpr std::int64_t kUndoKeptLimit = std::int64_t{64} << 20;

class BatchUndo {
 public:
  // The batch writes in `directory` (its BatchOptions::Directory).
  explicit BatchUndo(std::string directory = {}, std::int64_t limit = kUndoKeptLimit);

  // The batch's FileReplaced. A file whose headers the batch did not keep, or whose headers
  // would take the undo past its limit, is counted but cannot be restored; the files after it
  // are still kept while they fit.
  void Keep(const std::string& name, const ReplacedFile& file);

  const std::string& Directory() const { return directory_; }
  // How many files the batch replaced, and how many of them cannot be restored.
  int Replaced() const { return replaced_; }
  int NotKept() const { return replaced_ - static_cast<int>(entries_.size()); }
  // The entries that restore the files kept, in the batch's order: a batch in Directory()
  // whose FileReplaced is kept in turn undoes the undo.
  const std::vector<BatchEntry>& Entries() const { return entries_; }

 private:
  std::string directory_;
  std::int64_t limit_;
  std::int64_t kept_ = 0;
  int replaced_ = 0;
  std::vector<BatchEntry> entries_;
};

}  // namespace belvane
