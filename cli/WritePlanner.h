#pragma once
// What write decides of a file from the file itself, inside its turn: whether its --if
// conditions hold, and what its --expand templates give.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "cli/Conditions.h"
#include "cli/Expansion.h"
#include "vqf/Batch.h"
#include "vqf/TagEdits.h"

namespace belvane::cli {

// The conditions and templates every file of one write shares.
struct FileChoices {
  const Conditions& If;
  Expansion& Expand;
  // Whether anything is decided from a file itself.
  bool Any() const { return If.Any() || Expand.Any(); }
};

// The planner of the file at `path`, which gets `edits` and what `choices` add; a file that
// fails a condition is passed over, one whose header cannot be read whole fails with the
// reading's message, and one whose templates give a text the code page cannot hold is refused.
// `position` is the file's %{n}; `refusal`, when given, refuses a file that meets the
// conditions (its name does not match --from-name), so one that does not is passed over.
FilePlanner PlannerFor(FileChoices choices, const std::string& path, std::shared_ptr<const TagEdits> edits,
                       std::optional<std::size_t> position,
                       std::optional<std::string> refusal = std::nullopt);

}  // namespace belvane::cli
