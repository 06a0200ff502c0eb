#pragma once
// The last step of `write` and `apply`: the files, each looked at first, written through one
// batch in their order, and what became of each told as it happens.
#include <chrono>
#include <optional>
#include <vector>

#include "cli/PlannedFile.h"
#include "cli/WritingOptions.h"

namespace belvane::cli {

// Writes the files planned to be written, in their order, through one batch, or with
// --dry-run prints what each would get. A refused or failed file is said on standard error;
// standard output gets a status line for each file with `everyFile` (apply), else for each
// file left unchanged alone (write), a file found unchanged in its turn among them. Returns 0 when every file
// was written or unchanged, 1 when any was refused or failed, Interruption::ExitStatus() when Ctrl+C stopped
// it.
int RunPlanned(const std::vector<PlannedFile>& files, const WritingOptions& options,
               std::optional<std::chrono::milliseconds> waitLimit, bool everyFile);

}  // namespace belvane::cli
