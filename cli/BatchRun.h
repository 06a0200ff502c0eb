#pragma once
// The last step of `write` and `apply`: the files, each looked at first, written through one
// batch in their order, and what became of each told as it happens.
#include <memory>
#include <string>
#include <vector>

#include "cli/EditPreview.h"
#include "cli/Writing.h"
#include "vqf/TagEdits.h"

namespace belvane::cli {

// One file of a writing command, as looking at it found it.
struct PlannedFile {
  enum class Kind { Unchanged, Write, Refused };
  std::string path;
  Kind kind = Kind::Unchanged;
  // What it gets, when it is written; the files of one write share theirs.
  std::shared_ptr<const TagEdits> edits;
  // Why not, when refused.
  std::string refusal;
  // In a dry run, the keys show would print otherwise once it is written.
  std::vector<TagChange> changes;
};

// For a dry run: whether `file` (planned to be written, its edits set) would change at all,
// worked out by rewriting `source`, the file open at hand, in memory; it is made Unchanged
// when not, and otherwise its changes against `before`, what show prints for the file now,
// are noted. A real run finds the unchanged files in their turns instead. Raises what the
// rewrite and the inspection raise.
void Settle(PlannedFile& file, File& source, const HeaderSummary& before);

// Writes the files planned to be written, in their order, through one batch, or with
// --dry-run prints what each would get. A refused or failed file is said on standard error;
// standard output gets a status line for each file with `everyFile` (apply), else for each
// file left unchanged alone (write), a file found unchanged in its turn among them. Returns 0 when every file
// was written or unchanged, 1 when any was refused or failed, Interruption::ExitStatus() when Ctrl+C stopped
// it.
int RunPlanned(const std::vector<PlannedFile>& files, const WritingOptions& options,
               std::optional<std::chrono::milliseconds> waitLimit, bool everyFile);

}  // namespace belvane::cli
