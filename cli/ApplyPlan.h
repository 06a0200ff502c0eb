#pragma once
// What `apply` does with one file: its object compared with what the file holds now.
#include <optional>
#include <string>
#include <vector>

#include "cli/ApplyInput.h"
#include "cli/PlannedFile.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagEdits.h"

namespace belvane::cli {

struct ObjectPlan {
  PlanKind Kind = PlanKind::Unchanged;
  // Only the keys that differ, mapped as the write options map them.
  TagEdits Edits;
  // Why the file is refused.
  std::string Refusal;
};

// `inspected` holds what InspectHeader read; `readError` the message it stopped with, if any.
// Faults of the input that this file reveals (a stored name both written and dropped, a
// header pointer that is no choice) go to `problems`, which refuse the whole command.
ObjectPlan PlanObject(const ApplyObject& object, const HeaderSummary& inspected,
                      const std::optional<std::string>& readError, std::vector<std::string>& problems);

}  // namespace belvane::cli
