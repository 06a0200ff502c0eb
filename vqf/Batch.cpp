#include "vqf/Batch.h"

#include <cerrno>
#include <exception>
#include <map>
#include <optional>
#include <set>

#include "io/IoError.h"
#include "io/Paths.h"

namespace belvane {
namespace {

// The files the entries reach, by identity, kept up to date as they are replaced, so that
// no entry ever serves as a temporary file.
class EntryFiles {
 public:
  EntryFiles(FileSystem& fileSystem, const std::string& directory, const std::vector<BatchEntry>& entries)
      : fileSystem_(fileSystem) {
    for (const auto& entry : entries) {
      const std::string path = JoinPath(directory, entry.Name);
      if (Learn(path) == Look::Unknown) unknown_.push_back(path);
    }
  }

  // Whether an entry of `directory` is named like the temporary file but for case: where
  // the folder ignores case it may be the file the temporary name reaches, and some such
  // folders give it another inode under each spelling.
  bool FoldsToTemporaryIn(const std::string& directory) const {
    return foldingDirectories_.count(directory) > 0;
  }

  // An entry that could not be looked at before, and still cannot, might be this file.
  bool Contains(const FileIdentity& file) {
    std::vector<std::string> stillUnknown;
    for (const auto& path : unknown_) {
      if (Learn(path) == Look::Unknown) stillUnknown.push_back(path);
    }
    unknown_ = std::move(stillUnknown);
    return !unknown_.empty() || identities_.count(file) > 0;
  }

  void Replaced(const std::string& target, const FileIdentity& now) {
    const auto known = targets_.find(target);
    if (known == targets_.end()) {
      targets_.emplace(target, now);
    } else {
      identities_.erase(identities_.find(known->second));
      known->second = now;
    }
    identities_.insert(now);
  }

 private:
  enum class Look { Known, Absent, Unknown };

  Look Learn(const std::string& path) {
    if (FoldsToTemporaryName(BaseNameOf(path))) foldingDirectories_.insert(DirectoryOf(path));
    try {
      const std::string target = fileSystem_.Resolve(path);
      if (FoldsToTemporaryName(BaseNameOf(target))) foldingDirectories_.insert(DirectoryOf(target));
      const std::optional<FileStatus> status = fileSystem_.LinkStatus(target);
      if (!status) return Look::Absent;
      if (targets_.emplace(target, status->Identity).second) identities_.insert(status->Identity);
      return Look::Known;
    } catch (const SystemError& error) {
      return error.Number() == ENOENT || error.Number() == ENOTDIR ? Look::Absent : Look::Unknown;
    } catch (const Error&) {
      return Look::Unknown;
    }
  }

  FileSystem& fileSystem_;
  std::map<std::string, FileIdentity> targets_;
  std::multiset<FileIdentity> identities_;
  std::vector<std::string> unknown_;
  std::set<std::string> foldingDirectories_;
};

void WriteEntry(FileSystem& fileSystem, const std::string& path, EntryFiles& entries, const TagEdits& edits,
                const ProgressSink& progress) {
  const std::string target = fileSystem.Resolve(path);
  SafeReplacement replacement(fileSystem, target, [&](const FileIdentity& file) {
    return entries.FoldsToTemporaryIn(DirectoryOf(target)) || entries.Contains(file);
  });
  const FileIdentity written =
      replacement.Replace([&](File& source, File& temp) { RewriteHeader(source, temp, edits, progress); });
  entries.Replaced(target, written);
}

}  // namespace

int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, FileSystem& fileSystem) {
  EntryFiles files(fileSystem, directory, entries);
  const ProgressSink progress = callbacks.Progress ? callbacks.Progress : [](int) {};
  int failed = 0;
  for (const auto& entry : entries) {
    if (callbacks.FileStarted) callbacks.FileStarted(entry.Name);
    std::optional<std::string> failure;
    try {
      WriteEntry(fileSystem, JoinPath(directory, entry.Name), files, entry.Edits, progress);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure) {
      ++failed;
      if (callbacks.FileFailed) callbacks.FileFailed(entry.Name, *failure);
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
