/*
 * Rewrites the tags of a batch's files one after another, replacing each file by a rename. Before
 * the first write a guard resolves every entry to learn which directories hold a file of the batch
 * under the shared temporary name. Each entry is then resolved to its target, rewritten into a
 * temporary file in the target's directory, synced and renamed over the target. An entry's error
 * becomes a message and a count, and the loop goes on with the next entry.
 */
#include "tags/Batch.h"

#include <cerrno>
#include <exception>
#include <optional>
#include <set>

#include "container/IoError.h"
#include "container/Paths.h"

namespace belvane {
namespace {

constexpr int kFreshNameAttempts = 1000;

bool IsTemporaryName(const std::string& path) { return BaseNameOf(path) == kTemporaryName; }

// Which directories may not use their "~temporary.vqf", because it is one of the entries.
class TemporaryGuard {
 public:
  TemporaryGuard(FileSystem& fileSystem, const std::string& directory,
                 const std::vector<std::string>& entries) {
    for (const auto& entry : entries) {
      const std::string path = JoinPath(directory, entry);
      try {
        const std::string target = fileSystem.Resolve(path);
        // The resolved target counts, not the entry's name: if "a.vqf" links to
        // "/x/~temporary.vqf", then "/x" is guarded.
        if (IsTemporaryName(target)) guarded_.insert(DirectoryOf(target));
      } catch (const Error&) {
        // Its directory is unknown, so keep every directory's temporary name unused.
        if (IsTemporaryName(path)) everywhere_ = true;
      }
    }
  }

  // Expects the directory of a resolved path, since the set was filled from resolved paths and
  // compares them as plain strings.
  bool Guards(const std::string& directory) const {
    return everywhere_ || guarded_.count(directory) > 0;
  }

 private:
  std::set<std::string> guarded_;
  bool everywhere_ = false;
};

void RequireReplaceableSource(const FileStatus& status) {
  if (status.Type != FileStatus::Kind::Regular) throw IoError(messages::kNotRegularFile);
  if (status.Links > 1) throw IoError(messages::kHardLinked);
}

// Truncating a leftover that is a link, or has another name, would reach some other file.
void RequireUsableLeftover(FileSystem& fileSystem, const std::string& path) {
  const auto status = fileSystem.LinkStatus(path);
  if (!status) return;
  if (status->Type == FileStatus::Kind::SymbolicLink) throw IoError(messages::kTemporaryIsLink);
  if (status->Type != FileStatus::Kind::Regular) throw IoError(messages::kTemporaryNotRegular);
  if (status->Links > 1) throw IoError(messages::kTemporaryHardLinked);
}

void CloseQuietly(const FilePtr& file) {
  // Null when the failure came before this file was opened.
  if (!file) return;
  try {
    file->Close();
  } catch (const std::exception&) {
    // Already failing; the first error is the one to report.
  }
}

// One entry's replacement: the temporary file beside the target, then the rename over it.
class Replacement {
 public:
  // directory_ is computed from target_, so target_ has to stay declared before it.
  Replacement(FileSystem& fileSystem, std::string target, bool freshName)
      : fileSystem_(fileSystem),
        target_(std::move(target)),
        directory_(DirectoryOf(target_)),
        wantsFreshName_(freshName) {}

  void Run(const TagEdits& edits, const ProgressSink& progress) {
    try {
      WriteTemporary(edits, progress);
    } catch (...) {
      CloseQuietly(source_);
      CloseQuietly(temp_);
      RemoveFreshTemporary();
      throw;
    }
    if (!fileSystem_.Rename(tempPath_, target_)) {
      // Kept before the clean-up, whose own system calls may overwrite errno.
      const int error = errno;
      RemoveFreshTemporary();
      ThrowErrno(error, target_);
    }
    // The rename itself lasts through a crash only once the directory is synced; if this raises,
    // the target already has its new content.
    fileSystem_.SyncDirectory(directory_);
  }

 private:
  void WriteTemporary(const TagEdits& edits, const ProgressSink& progress) {
    source_ = fileSystem_.OpenReadWrite(target_);
    // Read from the open handle rather than the path, so the file checked is the one that is
    // copied.
    const FileStatus status = source_->Status();
    RequireReplaceableSource(status);
    temp_ = wantsFreshName_ ? CreateFreshTemporary() : CreateTemporary();
    RewriteHeader(*source_, *temp_, edits, progress);
    temp_->CopyOwnerAndPermissions(status);
    // Must come before the rename, or a crash could leave the target's name on incomplete content.
    temp_->Sync();
    source_->Close();
    temp_->Close();
  }

  FilePtr CreateTemporary() {
    tempPath_ = JoinPath(directory_, kTemporaryName);
    RequireUsableLeftover(fileSystem_, tempPath_);
    return fileSystem_.Create(tempPath_);
  }

  FilePtr CreateFreshTemporary() {
    for (int attempt = 1; attempt <= kFreshNameAttempts; ++attempt) {
      const std::string path = JoinPath(directory_, "~temporary-" + std::to_string(attempt) + ".vqf");
      // A taken name is skipped, even if it is a dangling link: with "~temporary-1.vqf" present,
      // the second attempt tries "~temporary-2.vqf".
      if (fileSystem_.LinkStatus(path)) continue;
      tempPath_ = path;
      FilePtr file = fileSystem_.CreateNew(path);
      // Set only after CreateNew has succeeded, so when it raises, the clean-up does not delete a
      // file that someone else put at that name.
      createdFresh_ = true;
      return file;
    }
    throw IoError(messages::kNoTemporaryName);
  }

  // A fresh name is ours alone and nobody looks for it, so it must not stay behind.
  void RemoveFreshTemporary() {
    if (createdFresh_) fileSystem_.Delete(tempPath_);
  }

  FileSystem& fileSystem_;
  const std::string target_;
  const std::string directory_;
  const bool wantsFreshName_;
  std::string tempPath_;
  bool createdFresh_ = false;
  FilePtr source_;
  FilePtr temp_;
};

void WriteEntry(FileSystem& fileSystem, const std::string& path, const TemporaryGuard& guard,
                const TagEdits& edits, const ProgressSink& progress) {
  std::string target = fileSystem.Resolve(path);
  // Has to be asked before target is moved from on the next line.
  const bool freshName = guard.Guards(DirectoryOf(target));
  Replacement(fileSystem, std::move(target), freshName).Run(edits, progress);
}

}  // namespace

int WriteBatch(const std::string& directory, const std::vector<std::string>& entries,
               const TagEdits& edits, const BatchCallbacks& callbacks, FileSystem& fileSystem) {
  std::vector<BatchEntry> withEdits;
  withEdits.reserve(entries.size());
  for (const auto& entry : entries) withEdits.push_back({entry, edits});
  return WriteBatch(directory, withEdits, callbacks, fileSystem);
}

int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, FileSystem& fileSystem) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& entry : entries) names.push_back(entry.Name);
  // Built from the whole batch before anything is written, so an early entry cannot overwrite a
  // later one that bears the temporary name.
  const TemporaryGuard guard(fileSystem, directory, names);
  // An empty callback becomes one that does nothing, so the code below can call it unchecked.
  const ProgressSink progress = callbacks.Progress ? callbacks.Progress : [](int) {};
  int failed = 0;
  for (const auto& [entry, edits] : entries) {
    if (callbacks.FileStarted) callbacks.FileStarted(entry);
    std::optional<std::string> failure;
    // Only the write is covered: a std::exception out of Progress fails this entry, while one out
    // of the other callbacks ends the batch.
    try {
      WriteEntry(fileSystem, JoinPath(directory, entry), guard, edits, progress);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure) {
      ++failed;
      if (callbacks.FileFailed) callbacks.FileFailed(entry, "Error in " + entry + " - " + *failure);
    }
    if (callbacks.FileFinished) callbacks.FileFinished(entry);
  }
  return failed;
}

}  // namespace belvane
