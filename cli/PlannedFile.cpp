#include "cli/PlannedFile.h"

#include "vqf/RewriteImage.h"

namespace belvane::cli {

void FindWhatWriteChanges(PlannedFile& file, File& source, const HeaderSummary* before) {
  HeaderSummary after;
  const bool changes = WouldChange(source, *file.Edits, before ? &after : nullptr);
  if (!changes) {
    file.Kind = PlanKind::Unchanged;
  } else if (before) {
    file.Changes = ChangesOf(*before, after);
  }
}

}  // namespace belvane::cli
