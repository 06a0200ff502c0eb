#pragma once
// One file of a writing command, as looking at it found it: what the batch is to do with it.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/EditPreview.h"
#include "cli/FileNaming.h"
#include "io/File.h"
#include "io/Place.h"
#include "vqf/Batch.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagEdits.h"

namespace belvane::cli {

// What a writing command does with a file. PassedOver: it is not one the user means (it fails
// an --if), and nothing is said of it. Failed is a dry run's alone: the write would fail on it,
// which its status line says as the write's does.
enum class PlanKind { Unchanged, Write, Refused, PassedOver, Failed };

struct PlannedFile {
  std::string Path;
  PlanKind Kind = PlanKind::Unchanged;
  // What it gets, when it is written; the files of one write share theirs.
  std::shared_ptr<const TagEdits> Edits;
  // When set, asked for the edits instead, with the file as it is in its turn.
  FilePlanner Plan;
  // Why not, when refused or failed.
  std::string Refusal;
  // In a dry run, the keys show would print otherwise once it is written.
  std::vector<TagChange> Changes;
  // Where it is reached, when not by Path as given: a name in a folder held open (a walk's,
  // or one apply reached its input's name through).
  std::optional<Place> At = std::nullopt;
};

// A file that `edits` are to be written into, as `write` plans it (through `planner`, when
// given, in the file's turn): refused at once where another writer writes through it now (a
// writer's temporary file named by the user), and in a dry run looked at as the write would
// look at it (LookAsTheWriteWould).
PlannedFile PlanFixedEdits(const NamedFile& named, std::shared_ptr<const TagEdits> edits, bool dryRun,
                           FilePlanner planner = {});

// Whether `file` is a writer's temporary file that another writer is writing through now
// (TemporaryFileGuard): such a file is half a song, and is refused.
bool WrittenByAnotherWriterNow(const Place& file);

// A dry run's look at a file planned to be written (its Edits or its Plan set), made as the
// batch makes it in the file's turn and in that order, so that a dry run refuses what the
// write refuses, in its words: the file opened to be written (no write bit, a read-only file
// system, a folder), a regular file of one name, in a folder this process may create a file
// in; the plan, asked of the file so opened; the rewrite into memory, Unchanged when no byte
// would change; and whether the new version could be given the file's owner and group. The
// file is then Failed with the message, Refused or PassedOver by its plan, made Unchanged, or
// keeps Write with its Changes.
void LookAsTheWriteWould(PlannedFile& file);

// The same look at each of `files` planned to be written, up to `jobs` at once: each look
// prepares its own file's verdict alone, so the order they end in changes nothing.
void LookAsTheWriteWould(std::vector<PlannedFile>& files, std::size_t jobs);

}  // namespace belvane::cli
