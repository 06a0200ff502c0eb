#include "cli/PlannedFile.h"

#include <exception>

#include "cli/FileNaming.h"
#include "cli/Messages.h"
#include "io/DiskWatch.h"
#include "io/FileSystem.h"
#include "io/NewFileRules.h"
#include "io/Paths.h"
#include "io/ReadPool.h"
#include "io/SafeReplacement.h"
#include "io/TemporaryFileGuard.h"
#include "vqf/HeaderSummary.h"
#include "vqf/RewriteImage.h"

namespace belvane::cli {
namespace {

// The edits a file gets: its plan's, asked of the file as opened, or the fixed ones. False
// when its plan refuses it or passes it over, as the batch then does.
bool TakeEdits(PlannedFile& file, File& source, const FileStatus& opened) {
  if (!file.Plan) return true;
  FilePlan plan = file.Plan(source, opened);
  if (plan.PassOver) {
    file.Kind = PlanKind::PassedOver;
    return false;
  }
  if (!plan.Edits) {
    file.Kind = PlanKind::Refused;
    file.Refusal = std::move(plan.Refusal);
    return false;
  }
  file.Edits = std::move(plan.Edits);
  return true;
}

// The dry run shows what it can of a file that reads with an error, as the write, which only
// rewrites it, goes on.
HeaderSummary AsShown(File& source) {
  HeaderSummary shown;
  try {
    source.Seek(0);
    InspectHeader(source, shown);
  } catch (const Error&) {
    // What was read up to the error is kept.
  }
  return shown;
}

void Look(PlannedFile& file) {
  FileSystem& fileSystem = RealFileSystem();
  const Place target = WrittenPlace(fileSystem, file.At.value_or(Place(file.Path)));
  const DiskFilePtr source = fileSystem.OpenReadWrite(target);
  const FileStatus opened = source->Status();
  RequireReplaceableSource(opened);
  if (!TakeEdits(file, *source, opened)) return source->Close();
  const HeaderSummary before = AsShown(*source);
  HeaderSummary after;
  if (!WouldChange(*source, *file.Edits, &after)) {
    file.Kind = PlanKind::Unchanged;
    return source->Close();
  }
  const Place directory = FolderOf(target);
  RequireFolderWritable(directory);
  const FileStatus shown = NewFileOwnership(directory, opened);
  RequireOwnerKeepable(shown, opened, [&] { return MayGiveFile(shown, opened.Owner, opened.Group); });
  file.Changes = ChangesOf(before, after);
  source->Close();
}

}  // namespace

bool WrittenByAnotherWriterNow(const Place& file) { return TemporaryFileGuard(file).HeldByAnotherWriter(); }

PlannedFile PlanFixedEdits(const NamedFile& named, std::shared_ptr<const TagEdits> edits, bool dryRun,
                           FilePlanner planner) {
  PlannedFile file{named.Path, PlanKind::Write, std::move(edits), std::move(planner), {}, {}, named.At};
  if (WrittenByAnotherWriterNow(named.At)) {
    file.Kind = PlanKind::Refused;
    file.Refusal = kWrittenByAnotherWriter;
  } else if (dryRun) {
    LookAsTheWriteWould(file);
  }
  return file;
}

void LookAsTheWriteWould(PlannedFile& file) {
  try {
    Look(file);
  } catch (const std::exception& error) {
    file.Kind = PlanKind::Failed;
    file.Refusal = ReasonOf(error);
    file.Changes.clear();
  }
}

}  // namespace belvane::cli

namespace belvane::cli {

void LookAsTheWriteWould(std::vector<PlannedFile>& files, std::size_t jobs) {
  LookAtEach(files.size(), jobs, [&files](std::size_t index) {
    PlannedFile& file = files[index];
    if (file.Kind != PlanKind::Write) return;
    const DiskSubject subject(file.Path);
    LookAsTheWriteWould(file);
  });
}

}  // namespace belvane::cli
