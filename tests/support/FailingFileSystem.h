#pragma once
// A FileSystem over another that fails the N-th operation, counting the operations of the
// files it opens too, so a test can fail every step of a write in turn.
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/FileSystem.h"

namespace belvane::testing {

class OperationCounter {
 public:
  explicit OperationCounter(int failAt, int error) : failAt_(failAt), error_(error) {}

  // Answers true when this is the one to fail.
  bool ShouldFail(const char* operation);
  // The error this operation fails with, 0 when it goes through.
  int ErrorFor(const char* operation);
  // Raises the error ErrorFor gives.
  void Check(const char* operation);

  // Every call of `operation` fails with `error`, besides the N-th operation.
  void AlwaysFail(const std::string& operation, int error) { always_[operation] = error; }

  // The failing write puts out half its bytes, then reports "Disk full", as a full disk does.
  void MakeWritesShort() { shortWrites_ = true; }
  bool WritesShort() const { return shortWrites_; }

  int Count() const { return count_; }
  int Error() const { return error_; }
  const std::string& Failed() const { return failed_; }
  // Every operation in the order it was asked for.
  const std::vector<std::string>& Log() const { return log_; }
  // Where the failing operation stands in the log.
  std::size_t FailedIndex() const { return failedIndex_; }

  void MakeLocksRefused() { locksRefused_ = true; }
  bool LocksRefused() const { return locksRefused_; }
  void MakeFolderLocksRefused() { folderLocksRefused_ = true; }
  bool FolderLocksRefused() const { return folderLocksRefused_; }
  void MakeOwnerChangesRefused() { ownerChangesRefused_ = true; }
  bool OwnerChangesRefused() const { return ownerChangesRefused_; }
  void MakeReadsEndAt(std::int64_t end) { readsEndAt_ = end; }
  const std::optional<std::int64_t>& ReadsEndAt() const { return readsEndAt_; }
  void MakeNewFilesReadAsZeros() { newFilesReadAsZeros_ = true; }
  bool NewFilesReadAsZeros() const { return newFilesReadAsZeros_; }

 private:
  int failAt_;
  int error_;
  std::vector<std::string> log_;
  std::size_t failedIndex_ = 0;
  std::map<std::string, int> always_;
  int count_ = 0;
  std::string failed_;
  bool shortWrites_ = false;
  bool locksRefused_ = false;
  bool folderLocksRefused_ = false;
  bool ownerChangesRefused_ = false;
  std::optional<std::int64_t> readsEndAt_;
  bool newFilesReadAsZeros_ = false;
};

class FailingFileSystem final : public FileSystem {
 public:
  // `failAt` counts from 1; 0 fails nothing and only counts.
  FailingFileSystem(FileSystem& inner, int failAt, int error = EIO);

  DiskFilePtr OpenReadOnly(const Place& path) override;
  DiskFilePtr OpenReadWrite(const Place& path) override;
  DiskFilePtr CreateNew(const Place& path) override;
  void Delete(const Place& path) override;
  void Rename(const Place& from, const Place& to) override;
  void RenameNoReplace(const Place& from, const Place& to) override;
  void Link(const Place& from, const Place& to) override;
  RenameSafety RenameSafetyIn(const Place& directory) override;
  void SyncDirectory(const Place& directory) override;
  std::string Resolve(const std::string& path) override;
  std::optional<FileStatus> LinkStatus(const Place& path) override;
  DiskFilePtr OpenOrCreate(const Place& path) override;
  std::vector<std::string> Names(const Place& directory) override;
  DiskFilePtr OpenFolder(const Place& directory) override;
  std::vector<ListedEntry> List(const Place& directory) override;

  void FailWritesShort() { counter_->MakeWritesShort(); }
  void AlwaysFail(const std::string& operation, int error) { counter_->AlwaysFail(operation, error); }
  // The files' locks answer as on a file system without locks.
  void RefuseLocks() { counter_->MakeLocksRefused(); }
  // No folder is offered for its lock, as on a network file system, so the turn is taken on
  // the temporary file.
  void RefuseFolderLocks() { counter_->MakeFolderLocksRefused(); }
  // MaySetOwner answers false, as for a writer that may not give files away.
  void RefuseOwnerChanges() { counter_->MakeOwnerChangesRefused(); }
  // Reads and copies of the files opened (not created) end at byte `end`, whatever size the
  // files show, as through a file system whose reads end early.
  void EndReadsAt(std::int64_t end) { counter_->MakeReadsEndAt(end); }
  // Every folder answers RenameSafetyIn as one of `safety` would, whatever it lies on.
  void PretendRenameSafety(RenameSafety safety) { safety_ = safety; }
  // RenameNoReplace answers as where the file system lacks it, and Link as where it makes no
  // second names; both still count as operations.
  void RefuseRenameNoReplace() { noReplaceRefused_ = true; }
  void RefuseLinks() { linksRefused_ = true; }
  // Reads of the files created give zeros, as a disk that does not read back what it took.
  void ReadNewFilesAsZeros() { counter_->MakeNewFilesReadAsZeros(); }
  const std::vector<std::string>& Log() const { return counter_->Log(); }
  // The operation that failed came after a file's rename, before the next file was taken up:
  // the new version was already in place.
  bool FailedAfterRename() const;

  int Operations() const { return counter_->Count(); }
  // The operation that failed ("Rename", "File::Sync"...), empty while none has.
  const std::string& FailedOperation() const { return counter_->Failed(); }

 private:
  enum class Origin { Opened, Created };
  DiskFilePtr Wrap(DiskFilePtr file, Origin origin = Origin::Opened);

  FileSystem& inner_;
  std::shared_ptr<OperationCounter> counter_;
  std::optional<RenameSafety> safety_;
  bool noReplaceRefused_ = false;
  bool linksRefused_ = false;
};

}  // namespace belvane::testing
