#pragma once
// One file of a writing command, as looking at it found it: what the batch is to do with it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/EditPreview.h"
#include "io/File.h"
#include "io/Place.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagEdits.h"

namespace belvane::cli {

// What a writing command does with a file.
enum class PlanKind { Unchanged, Write, Refused };

struct PlannedFile {
  std::string Path;
  PlanKind Kind = PlanKind::Unchanged;
  // What it gets, when it is written; the files of one write share theirs.
  std::shared_ptr<const TagEdits> Edits;
  // Why not, when refused.
  std::string Refusal;
  // In a dry run, the keys show would print otherwise once it is written.
  std::vector<TagChange> Changes;
  // Where it is written, when not at Path as given: a name in a folder a walk opened.
  std::optional<Place> At = std::nullopt;
};

// Whether `file` (planned to be written, its edits set) would change at all, worked out by
// rewriting `source`, the file open at hand, in memory: it is made Unchanged when not. With
// `before`, what show prints for the file now, its changes are noted for a dry run. Raises
// what the rewrite and the header's inspection raise.
void FindWhatWriteChanges(PlannedFile& file, File& source, const HeaderSummary* before);

}  // namespace belvane::cli
