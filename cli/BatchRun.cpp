#include "cli/BatchRun.h"

#include <optional>
#include <string_view>
#include <utility>

#include "cli/Output.h"
#include "cli/WriteProgress.h"
#include "io/DiskWatch.h"
#include "vqf/Batch.h"

namespace belvane::cli {
namespace {

using Kind = PlannedFile::Kind;

constexpr std::string_view kUnchanged = "unchanged";

// The files that are not written, reported in their order between the written ones.
class Reporter {
 public:
  Reporter(const std::vector<PlannedFile>& files, WriteProgress& progress, bool everyFile)
      : files_(files), progress_(progress), everyFile_(everyFile) {}

  // Reports every file before the next one to be written, and steps past that one.
  void UpToNextWrite() {
    for (; next_ < files_.size(); ++next_) {
      const PlannedFile& file = files_[next_];
      if (file.kind == Kind::Write) {
        ++next_;
        return;
      }
      Report(file);
    }
  }

  void Report(const PlannedFile& file) {
    if (file.kind == Kind::Unchanged) return progress_.ReportStatus(kUnchanged.data(), file.path);
    progress_.ReportFailure(file.path, file.refusal);
    if (everyFile_) progress_.ReportStatus("refused", file.path);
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
  WriteProgress progress(0, options.quiet, false);
  Reporter reporter(files, progress, everyFile);
  for (const PlannedFile& file : files) {
    if (file.kind == Kind::Write) {
      PrintPreview(StandardOutput(), file.path, file.changes);
    } else {
      reporter.Report(file);
    }
  }
  return reporter.AnyRefused() ? 1 : 0;
}

}  // namespace

void Settle(PlannedFile& file, File& source, const HeaderSummary& before) {
  HeaderSummary after;
  if (!WouldChange(source, *file.edits, &after)) {
    file.kind = Kind::Unchanged;
  } else {
    file.changes = ChangesOf(before, after);
  }
}

int RunPlanned(const std::vector<PlannedFile>& files, const WritingOptions& options,
               std::optional<std::chrono::milliseconds> waitLimit, bool everyFile) {
  if (options.dryRun) return Preview(files, options, everyFile);
  std::vector<BatchEntry> entries;
  for (const PlannedFile& file : files)
    if (file.kind == Kind::Write) entries.push_back({file.path, file.edits, {}});

  WriteProgress progress(entries.size(), options.quiet, true);
  Reporter reporter(files, progress, everyFile);
  BatchCallbacks callbacks = progress.Callbacks();
  std::string current;
  // "written?": the file holds its new version, but a step after that failed; "unchanged": the
  // batch found, in the file's turn, that writing it would change no byte. What the batch tells
  // of a file comes once it is durable, perhaps after later files have started.
  const char* status = "written";
  // Told once the next file has finished or the batch has ended: a file the batch stops at for
  // Ctrl+C is finished too, but was not written.
  std::optional<std::pair<const char*, std::string>> told;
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
    status = kind == FileAfterFailure::Replaced ? "written?" : "failed";
    failed(name, reason, kind);
  };
  callbacks.FileUnchanged = [&](const std::string&) {
    catchUp();
    status = kUnchanged.data();
  };
  callbacks.FileFinished = [&](const std::string& name) {
    catchUp();
    if (everyFile || status == kUnchanged) told.emplace(status, name);
    status = "written";
    caughtUp = false;
  };

  Interruption interruption;
  BatchOptions batch;
  batch.Waiting = WaitingFor(waitLimit, progress);
  batch.KeepModificationTime = options.keepModificationTime;
  batch.OneFolderSyncPerRun = true;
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
