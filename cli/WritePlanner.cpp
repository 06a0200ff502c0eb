/*
 * Makes the function that decides, once a file is open, what is written into it. It reads the
 * header, then tests the conditions, then any refusal already known, and fills the templates last.
 */
#include "cli/WritePlanner.h"

#include "vqf/CodePage.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {

FilePlanner PlannerFor(FileChoices choices, const std::string& path, std::shared_ptr<const TagEdits> edits,
                       std::optional<std::size_t> position, std::optional<std::string> refusal) {
  // This runs after PlannerFor has returned, so path and edits are captured by value. `choices`
  // still refers to the caller's objects, which must outlive the planner.
  return [choices, path, edits = std::move(edits), position, refusal = std::move(refusal)](
             File& source, const FileStatus&) -> FilePlan {
    HeaderSummary held;
    InspectHeader(source, held);
    static const std::optional<std::string> kNoError;
    const ShownFile shown{path, IsUtf8(path), held, kNoError};
    if (!choices.If.HoldFor(shown)) return {nullptr, {}, true};
    if (refusal) return {nullptr, *refusal};
    if (!choices.Expand.Any()) return {edits, {}};
    // The edits may be shared with other files, so the templates are filled into a copy.
    auto expanded = std::make_shared<TagEdits>(*edits);
    if (std::optional<std::string> unheld = choices.Expand.Fill(shown, position, *expanded))
      return {nullptr, std::move(*unheld)};
    return {std::move(expanded), {}};
  };
}

}  // namespace belvane::cli
