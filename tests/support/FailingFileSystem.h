#pragma once
// A FileSystem over another that fails the N-th operation, counting the operations of the
// files it opens too, so a test can fail every step of a write in turn.
#include <cerrno>
#include <memory>
#include <string>

#include "container/FileSystem.h"

namespace belvane::testing {

class OperationCounter {
 public:
  explicit OperationCounter(int failAt, int error) : failAt_(failAt), error_(error) {}

  // Raises (or, for flag-reporting operations, answers true) when this is the one to fail.
  bool ShouldFail(const char* operation);
  void Check(const char* operation);

  // The failing write puts out half its bytes, then reports "Disk full", as a full disk does.
  void MakeWritesShort() { shortWrites_ = true; }
  bool WritesShort() const { return shortWrites_; }

  int Count() const { return count_; }
  int Error() const { return error_; }
  const std::string& Failed() const { return failed_; }

 private:
  int failAt_;
  int error_;
  int count_ = 0;
  std::string failed_;
  bool shortWrites_ = false;
};

class FailingFileSystem final : public FileSystem {
 public:
  // `failAt` counts from 1; 0 fails nothing and only counts.
  FailingFileSystem(FileSystem& inner, int failAt, int error = EIO);

  FilePtr OpenReadOnly(const std::string& path) override;
  FilePtr OpenReadWrite(const std::string& path) override;
  FilePtr Create(const std::string& path) override;
  FilePtr CreateNew(const std::string& path) override;
  bool Delete(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  void SyncDirectory(const std::string& directory) override;
  std::string Resolve(const std::string& path) override;
  std::optional<FileStatus> LinkStatus(const std::string& path) override;

  void FailWritesShort() { counter_->MakeWritesShort(); }

  int Operations() const { return counter_->Count(); }
  // The operation that failed ("Rename", "File::Sync"...), empty while none has.
  const std::string& FailedOperation() const { return counter_->Failed(); }

 private:
  FilePtr Wrap(FilePtr file);

  FileSystem& inner_;
  std::shared_ptr<OperationCounter> counter_;
};

}  // namespace belvane::testing
