#include "cli/BatchRun.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "cli/Interruption.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/WriteProgress.h"
#include "io/DiskWatch.h"
#include "vqf/Batch.h"

namespace belvane::cli {
namespace {

// The files that are not written, reported in their order between the written ones.
class Reporter {
 public:
  Reporter(const std::vector<PlannedFile>& files, WriteProgress& progress, bool everyFile)
      : files_(files), progress_(progress), everyFile_(everyFile) {}

  // Reports every file before the next one to be written, and steps past that one.
  void UpToNextWrite() {
    for (; next_ < files_.size(); ++next_) {
      const PlannedFile& file = files_[next_];
      if (file.Kind == PlanKind::Write) {
        ++next_;
        return;
      }
      Report(file);
    }
  }

  void Report(const PlannedFile& file) {
    if (file.Kind == PlanKind::PassedOver) return;
    if (file.Kind == PlanKind::Unchanged) return progress_.ReportStatus(Outcome::Unchanged, file.Path);
    progress_.ReportFailure(file.Path, file.Refusal);
    if (everyFile_)
      progress_.ReportStatus(file.Kind == PlanKind::Failed ? Outcome::Failed : Outcome::Refused, file.Path);
    anyRefused_ = true;
  }

  bool AnyRefused() const { return anyRefused_; }

 private:
  const std::vector<PlannedFile>& files_;
  WriteProgress& progress_;
  const bool everyFile_;
  std::size_t next_ = 0;
  bool anyRefused_ = false;
};

int Preview(const std::vector<PlannedFile>& files, const WritingOptions& options, bool everyFile) {
  WriteProgress progress(0, options.Quiet, false);
  Reporter reporter(files, progress, everyFile);
  for (const PlannedFile& file : files) {
    if (file.Kind == PlanKind::Write) {
      PrintPreview(StandardOutput(), file.Path, file.Changes);
    } else {
      reporter.Report(file);
    }
  }
  return reporter.AnyRefused() ? 1 : 0;
}

}  // namespace

int RunPlanned(const std::vector<PlannedFile>& files, const WritingOptions& options,
               std::optional<std::chrono::milliseconds> waitLimit, bool everyFile) {
  if (options.DryRun) return Preview(files, options, everyFile);
  std::vector<BatchEntry> entries;
  for (const PlannedFile& file : files)
    if (file.Kind == PlanKind::Write) entries.push_back({file.Path, file.Edits, file.Plan, nullptr, file.At});

  WriteProgress progress(entries.size(), options.Quiet, true);
  Reporter reporter(files, progress, everyFile);
  BatchCallbacks callbacks = progress.Callbacks();
  std::string current;
  // Written?: the file holds its new version, but a step after that failed; Unchanged: the
  // batch found, in the file's turn, that writing it would change no byte; nothing: its
  // planner passed it over, and nothing is said of it. What the batch tells of a file comes
  // once it is durable, perhaps after later files have started.
  std::optional<Outcome> outcome = Outcome::Written;
  // Told once the next file has finished or the batch has ended: a file the batch stops at for
  // Ctrl+C is finished too, but was not written.
  std::optional<std::pair<Outcome, std::string>> told;
  const auto tell = [&] {
    if (told) progress.ReportStatus(told->first, told->second);
    told.reset();
  };
  const auto started = callbacks.FileStarted;
  std::optional<DiskSubject> subject;
  callbacks.FileStarted = [&](const std::string& name) {
    subject.reset();
    subject.emplace(name);
    current = name;
    started(name);
  };
  // The files before this one are told of first, in their order, with the first word of it.
  bool caughtUp = false;
  const auto catchUp = [&] {
    if (caughtUp) return;
    caughtUp = true;
    tell();
    reporter.UpToNextWrite();
  };
  const auto failed = callbacks.FileFailed;
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure kind) {
    catchUp();
    outcome = kind == FileAfterFailure::Replaced ? Outcome::WrittenMaybe : Outcome::Failed;
    failed(name, reason, kind);
  };
  // A plan made in the file's turn refuses it as the look before the turn would have.
  callbacks.FileRefused = [&](const std::string& name, const std::string& reason) {
    catchUp();
    outcome = Outcome::Refused;
    progress.ReportFailure(name, reason);
  };
  callbacks.FileUnchanged = [&](const std::string&) {
    catchUp();
    outcome = Outcome::Unchanged;
  };
  callbacks.FilePassedOver = [&](const std::string&) {
    catchUp();
    outcome.reset();
  };
  callbacks.FileFinished = [&](const std::string& name) {
    catchUp();
    if (outcome && (everyFile || outcome == Outcome::Unchanged)) told.emplace(*outcome, name);
    outcome = Outcome::Written;
    caughtUp = false;
  };

  Interruption interruption;
  BatchOptions batch;
  batch.Waiting = WaitingFor(waitLimit, progress);
  batch.KeepModificationTime = options.KeepModificationTime;
  batch.OneFolderSyncPerRun = true;
  if (!entries.empty()) batch.FoldersAtOnce = JobsFor(options.Jobs, entries.front().Name);
  int failures = 0;
  try {
    failures = WriteBatch(entries, callbacks, batch);
  } catch (const Cancelled&) {
    progress.Clear();
    ReportInterruption(current);
    return Interruption::ExitStatus();
  }
  tell();
  reporter.UpToNextWrite();
  return failures > 0 || reporter.AnyRefused() ? 1 : 0;
}

}  // namespace belvane::cli
