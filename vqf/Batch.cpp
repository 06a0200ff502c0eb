#include "vqf/Batch.h"

#include <chrono>
#include <exception>
#include <optional>
#include <set>

#include "io/FileImage.h"
#include "io/Paths.h"

namespace belvane {
namespace {

// A planner's refusal of the file it was asked about.
class Refusal : public Error {
 public:
  using Error::Error;
};

// The first `count` bytes of `file`.
std::string Leading(File& file, std::int64_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  file.Seek(0);
  file.ReadExact(bytes.data(), bytes.size());
  return bytes;
}

// One entry's new version, decided and written inside its turn.
class EntryRewrite final : public ReplacementWriter {
 public:
  EntryRewrite(const BatchEntry& entry, const ProgressSink& progress, bool keepHeaders)
      : entry_(entry), progress_(progress), keepHeaders_(keepHeaders) {}

  bool WantsNewVersion(File& source, const FileStatus& opened) override {
    edits_ = entry_.Plan ? Planned(source, opened) : entry_.Edits;
    if (!edits_) return false;
    source.Seek(0);
    FileImage image(source);
    const RewrittenHeader header = RewriteHeader(source, image, *edits_, {});
    if (image.SameAsSource()) return false;
    if (keepHeaders_) KeepHeaders(source, image, header);
    source.Seek(0);
    return true;
  }

  void Write(File& source, File& temp) override { RewriteHeader(source, temp, *edits_, progress_); }

  // Its planner passed the file over, which is then left as it is.
  bool PassedOver() const { return entry_.Plan && !edits_; }

  // What an undo needs, `replaced` being the replacement that put the new version in place.
  ReplacedFile Replaced(const SafeReplacement& replaced) {
    ReplacedFile file{headersKept_, std::move(oldHeader_), std::move(newHeader_), {}, 0, {}};
    const FileStatus& now = replaced.NewVersion();
    file.Identity = now.Identity;
    file.Size = now.Size;
    file.Modified = now.Modified;
    return file;
  }

 private:
  std::shared_ptr<const TagEdits> Planned(File& source, const FileStatus& opened) {
    FilePlan plan = entry_.Plan(source, opened);
    if (plan.PassOver) return nullptr;
    if (!plan.Edits) throw Refusal(plan.Refusal);
    return std::move(plan.Edits);
  }

  void KeepHeaders(File& source, FileImage& image, const RewrittenHeader& header) {
    if (header.OldStreamStart > kKeptHeaderLimit || header.NewStreamStart > kKeptHeaderLimit) return;
    oldHeader_ = Leading(source, header.OldStreamStart);
    newHeader_ = Leading(image, header.NewStreamStart);
    headersKept_ = true;
  }

  const BatchEntry& entry_;
  const ProgressSink& progress_;
  const bool keepHeaders_;
  std::shared_ptr<const TagEdits> edits_;
  bool headersKept_ = false;
  std::string oldHeader_;
  std::string newHeader_;
};

// What became of one file.
enum class Outcome { Replaced, Unchanged, PassedOver };

// One file through its own replacement, each step of it open to the caller's cancellation.
class EntryWriter {
 public:
  EntryWriter(FileSystem& fileSystem, FilesToWrite& files, const BatchCallbacks& callbacks,
              const BatchOptions& options)
      : fileSystem_(fileSystem), files_(files), callbacks_(callbacks), options_(options) {}

  Outcome Write(const std::string& path, const BatchEntry& entry) {
    const std::string target = fileSystem_.Resolve(path);
    const std::string directory = DirectoryOf(target);
    ReplacementOptions replacementOptions{options_.Waiting, options_.KeepModificationTime};
    if (timedOut_.count(directory) > 0) replacementOptions.Waiting.Limit = std::chrono::milliseconds(0);
    const auto& cancelled = options_.Waiting.Cancelled;
    const ProgressSink progress = [&](int percent) {
      if (callbacks_.Progress) callbacks_.Progress(percent);
      if (cancelled && cancelled()) throw Cancelled();
    };
    EntryRewrite rewrite(entry, progress, static_cast<bool>(callbacks_.FileReplaced));
    SafeReplacement replacement(fileSystem_, target, &files_, std::move(replacementOptions));
    try {
      if (!replacement.Replace(rewrite))
        return rewrite.PassedOver() ? Outcome::PassedOver : Outcome::Unchanged;
    } catch (const TurnTimedOut&) {
      timedOut_.insert(directory);
      throw;
    } catch (const FailureAfterReplacement&) {
      TellReplaced(entry.Name, rewrite, replacement);
      throw;
    }
    TellReplaced(entry.Name, rewrite, replacement);
    return Outcome::Replaced;
  }

 private:
  void TellReplaced(const std::string& name, EntryRewrite& rewrite, const SafeReplacement& replacement) {
    if (callbacks_.FileReplaced) callbacks_.FileReplaced(name, rewrite.Replaced(replacement));
  }

  FileSystem& fileSystem_;
  FilesToWrite& files_;
  const BatchCallbacks& callbacks_;
  const BatchOptions& options_;
  // Folders whose turn did not come in time.
  std::set<std::string> timedOut_;
};

void TellRefused(const BatchCallbacks& callbacks, const std::string& name, const std::string& reason) {
  if (callbacks.FileRefused) {
    callbacks.FileRefused(name, reason);
  } else if (callbacks.FileFailed) {
    callbacks.FileFailed(name, reason, FileAfterFailure::Kept);
  }
}

}  // namespace

int WriteBatch(const std::vector<BatchEntry>& entries, const BatchCallbacks& callbacks,
               const BatchOptions& options, FileSystem& fileSystem) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const auto& entry : entries) paths.push_back(JoinPath(options.Directory, entry.Name));
  FilesToWrite files(fileSystem, paths);
  EntryWriter writer(fileSystem, files, callbacks, options);
  int notWritten = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].Name;
    if (callbacks.FileStarted) callbacks.FileStarted(name);
    try {
      const Outcome outcome = writer.Write(paths[i], entries[i]);
      if (outcome == Outcome::PassedOver && callbacks.FilePassedOver) {
        callbacks.FilePassedOver(name);
      } else if (outcome != Outcome::Replaced && callbacks.FileUnchanged) {
        callbacks.FileUnchanged(name);
      }
    } catch (const Cancelled&) {
      if (callbacks.FileFinished) callbacks.FileFinished(name);
      throw;
    } catch (const Refusal& refusal) {
      ++notWritten;
      TellRefused(callbacks, name, refusal.what());
    } catch (const FailureAfterReplacement& error) {
      ++notWritten;
      if (callbacks.FileFailed) callbacks.FileFailed(name, error.what(), FileAfterFailure::Replaced);
    } catch (const std::exception& error) {
      ++notWritten;
      if (callbacks.FileFailed) callbacks.FileFailed(name, error.what(), FileAfterFailure::Kept);
    }
    if (callbacks.FileFinished) callbacks.FileFinished(name);
  }
  return notWritten;
}

std::vector<BatchEntry> EntriesWith(const std::vector<std::string>& names, const TagEdits& edits) {
  const auto shared = std::make_shared<const TagEdits>(edits);
  std::vector<BatchEntry> entries;
  entries.reserve(names.size());
  for (const auto& name : names) entries.push_back({name, shared, {}});
  return entries;
}

std::string FailureMessage(const std::string& name, const std::string& reason) {
  return "Error in " + name + " - " + reason;
}

}  // namespace belvane
