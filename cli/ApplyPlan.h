#pragma once
// What `apply` does with one file: its object compared with what the file holds now.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ApplyInput.h"
#include "cli/Conditions.h"
#include "cli/PlannedFile.h"
#include "vqf/Batch.h"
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

// The plan of `object`'s file made inside the file's turn, on the file as it is then: the
// edits that make it exactly what the object says, or the refusal PlanObject gives (a fault
// of the input that the file reveals only then refuses the file alone); a file that fails
// `conditions` then is passed over. `conditions` must outlive the planner.
FilePlanner PlanInTheTurn(std::shared_ptr<const ApplyObject> object, const Conditions& conditions);

// The fault of an object whose file and file_base64 name different files: file is a text
// (UTF-8) that is neither the name's bytes nor the text show prints for them. Nothing when
// they agree, or only one was given.
std::optional<std::string> NamesDisagree(const ApplyObject& object);

}  // namespace belvane::cli
