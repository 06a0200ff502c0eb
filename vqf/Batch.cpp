#include "vqf/Batch.h"

#include <exception>
#include <optional>

#include "io/Paths.h"

namespace belvane {
namespace {

void WriteEntry(FileSystem& fileSystem, const std::string& path, FilesToWrite& entries, const TagEdits& edits,
                const ProgressSink& progress) {
  SafeReplacement replacement(fileSystem, fileSystem.Resolve(path), &entries);
  replacement.Replace([&](File& source, File& temp) { RewriteHeader(source, temp, edits, progress); });
}

}  // namespace

int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, FileSystem& fileSystem) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const auto& entry : entries) paths.push_back(JoinPath(directory, entry.Name));
  FilesToWrite files(fileSystem, paths);
  const ProgressSink progress = callbacks.Progress ? callbacks.Progress : [](int) {};
  int failed = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BatchEntry& entry = entries[i];
    if (callbacks.FileStarted) callbacks.FileStarted(entry.Name);
    std::optional<std::string> failure;
    FileAfterFailure kind = FileAfterFailure::Kept;
    try {
      WriteEntry(fileSystem, paths[i], files, entry.Edits, progress);
    } catch (const FailureAfterReplacement& error) {
      failure = error.what();
      kind = FileAfterFailure::Replaced;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure) {
      ++failed;
      if (callbacks.FileFailed) callbacks.FileFailed(entry.Name, *failure, kind);
    }
    if (callbacks.FileFinished) callbacks.FileFinished(entry.Name);
  }
  return failed;
}

std::string FailureMessage(const std::string& name, const std::string& reason) {
  return "Error in " + name + " - " + reason;
}

int WriteBatch(const std::string& directory, const std::vector<std::string>& entries, const TagEdits& edits,
               const BatchCallbacks& callbacks, FileSystem& fileSystem) {
  std::vector<BatchEntry> withEdits;
  withEdits.reserve(entries.size());
  for (const auto& name : entries) withEdits.push_back({name, edits});
  return WriteBatch(directory, withEdits, callbacks, fileSystem);
}

}  // namespace belvane
