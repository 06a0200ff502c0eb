/*
 * Rewrites the tags of a list of files one after another, turning a file's failure into a callback
 * and a count instead of the end of the batch. The shorter overloads fill in default options or
 * pair each name with the same edits, and they end in the one that takes entries and options. That
 * one keeps a single EntryWriter for the whole batch, because folders that timed out must be
 * remembered from one file to the next. Cancellation is not counted as a failure: it finishes the
 * current file's callbacks and ends the batch.
 */
#include "vqf/Batch.h"

#include <chrono>
#include <exception>
#include <optional>
#include <set>

#include "io/Paths.h"

namespace belvane {
namespace {

// One file through its own replacement, each step of it open to the caller's cancellation.
class EntryWriter {
 public:
  EntryWriter(FileSystem& fileSystem, FilesToWrite& files, const BatchCallbacks& callbacks,
              const BatchOptions& options)
      : fileSystem_(fileSystem), files_(files), callbacks_(callbacks), options_(options) {}

  void Write(const std::string& path, const TagEdits& edits) {
    // The folder comes from the resolved path, so a link counts under its target's folder, not its
    // own.
    const std::string target = fileSystem_.Resolve(path);
    const std::string directory = DirectoryOf(target);
    ReplacementOptions replacement{options_.Waiting, options_.KeepModificationTime};
    // The limit changes only in this file's copy of the options, so files of other folders still
    // wait as the caller asked.
    if (timedOut_.count(directory) > 0) replacement.Waiting.Limit = std::chrono::milliseconds(0);
    // Taken from options_ and not from replacement, which is moved away below while the progress
    // callback still needs this.
    const auto& cancelled = options_.Waiting.Cancelled;
    const ProgressSink progress = [&](int percent) {
      if (callbacks_.Progress) callbacks_.Progress(percent);
      if (cancelled && cancelled()) throw Cancelled();
    };
    try {
      SafeReplacement(fileSystem_, target, &files_, std::move(replacement))
          .Replace([&](File& source, File& temp) { RewriteHeader(source, temp, edits, progress); });
    } catch (const TurnTimedOut&) {
      // Noted before the error goes on to WriteBatch, which counts this file as failed like any
      // other.
      timedOut_.insert(directory);
      throw;
    }
  }

 private:
  FileSystem& fileSystem_;
  FilesToWrite& files_;
  const BatchCallbacks& callbacks_;
  const BatchOptions& options_;
  // Folders whose turn did not come in time.
  std::set<std::string> timedOut_;
};

}  // namespace

int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, const BatchOptions& options, FileSystem& fileSystem) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const auto& entry : entries) paths.push_back(JoinPath(directory, entry.Name));
  // Built from the whole list before the first write, so the first file's temporary name can
  // already avoid the last entry.
  FilesToWrite files(fileSystem, paths);
  EntryWriter writer(fileSystem, files, callbacks, options);
  int failed = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BatchEntry& entry = entries[i];
    if (callbacks.FileStarted) callbacks.FileStarted(entry.Name);
    // An optional rather than an empty string, so an error with an empty message still counts.
    std::optional<std::string> failure;
    FileAfterFailure kind = FileAfterFailure::Kept;
    try {
      writer.Write(paths[i], entry.Edits);
    } catch (const FailureAfterReplacement& error) {
      // This handler must stay ahead of std::exception, which would take any type derived from it
      // and leave kind at Kept.
      failure = error.what();
      kind = FileAfterFailure::Replaced;
    } catch (const Cancelled&) {
      if (callbacks.FileFinished) callbacks.FileFinished(entry.Name);
      throw;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // Reported outside the try, so an exception from FileFailed leaves WriteBatch instead of
    // passing for a failure of the file.
    if (failure) {
      ++failed;
      if (callbacks.FileFailed) callbacks.FileFailed(entry.Name, *failure, kind);
    }
    if (callbacks.FileFinished) callbacks.FileFinished(entry.Name);
  }
  return failed;
}

int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, FileSystem& fileSystem) {
  return WriteBatch(directory, entries, callbacks, BatchOptions{}, fileSystem);
}

std::string FailureMessage(const std::string& name, const std::string& reason) {
  return "Error in " + name + " - " + reason;
}

int WriteBatch(const std::string& directory, const std::vector<std::string>& entries, const TagEdits& edits,
               const BatchCallbacks& callbacks, const BatchOptions& options, FileSystem& fileSystem) {
  std::vector<BatchEntry> withEdits;
  withEdits.reserve(entries.size());
  for (const auto& name : entries) withEdits.push_back({name, edits});
  return WriteBatch(directory, withEdits, callbacks, options, fileSystem);
}

int WriteBatch(const std::string& directory, const std::vector<std::string>& entries, const TagEdits& edits,
               const BatchCallbacks& callbacks, FileSystem& fileSystem) {
  return WriteBatch(directory, entries, edits, callbacks, BatchOptions{}, fileSystem);
}

}  // namespace belvane
