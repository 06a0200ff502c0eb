/*
 * Passes file system calls on to another FileSystem after reporting them by name to an operation
 * counter, which may raise an error instead. Files come back wrapped in FailingFile with the same
 * counter, so calls on folders and on files share one numbering and one log. A failing call
 * usually leaves the inner object untouched, but a failing write or copy can leave half its bytes
 * behind, and a failing close still closes.
 */
#include "tests/support/FailingFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/IoError.h"

namespace belvane::testing {
namespace {

// Shares ownership of the counter, so a file may outlast the FailingFileSystem that opened it.
// Calls made straight on inner_ are not counted.
class FailingFile final : public DiskFile {
 public:
  FailingFile(DiskFilePtr inner, std::shared_ptr<OperationCounter> counter, bool created)
      : inner_(std::move(inner)), counter_(std::move(counter)), created_(created) {}

  void Seek(std::int64_t position) override {
    counter_->Check("File::Seek");
    inner_->Seek(position);
  }
  std::int64_t Position() override {
    counter_->Check("File::Position");
    return inner_->Position();
  }
  std::int64_t Size() override {
    counter_->Check("File::Size");
    return inner_->Size();
  }
  void WriteExact(const void* buffer, std::size_t count) override {
    if (counter_->ShouldFail("File::WriteExact")) {
      if (!counter_->WritesShort()) ThrowErrno(counter_->Error());
      // Half is rounded down: a failing write of 5 bytes passes on 2 before the disk-full error,
      // and one of 1 byte passes on none.
      inner_->WriteExact(buffer, count / 2);
      ThrowDiskFull();
    }
    inner_->WriteExact(buffer, count);
  }
  std::size_t ReadSome(void* buffer, std::size_t count) override {
    counter_->Check("File::ReadSome");
    const std::size_t got = inner_->ReadSome(buffer, Readable(count));
    // The inner read still runs, so the position moves as usual; only the bytes delivered are
    // cleared, not the rest of the buffer.
    if (created_ && counter_->NewFilesReadAsZeros()) std::memset(buffer, 0, got);
    return got;
  }
  // A copy between two wrapped files is one operation that can fail too, so the inner files
  // may keep it inside the kernel.
  std::size_t CopyFrom(File& source, std::size_t count, std::span<char> buffer) override {
    auto* from = dynamic_cast<FailingFile*>(&source);
    // A source of another kind has no inner file to hand over, so the base class copies, and this
    // call itself is not counted.
    if (!from) return File::CopyFrom(source, count, buffer);
    if (counter_->ShouldFail("File::CopyFrom")) {
      if (!counter_->WritesShort()) ThrowErrno(counter_->Error());
      inner_->CopyFrom(*from->inner_, count / 2, buffer);
      ThrowDiskFull();
    }
    // The limit is asked of the source, whose position and origin decide how much may be read.
    const std::size_t readable = from->Readable(count);
    return readable == 0 ? 0 : inner_->CopyFrom(*from->inner_, readable, buffer);
  }
  std::int64_t HoleEnd(std::int64_t position) override {
    counter_->Check("File::HoleEnd");
    return inner_->HoleEnd(position);
  }
  void Sync() override {
    counter_->Check("File::Sync");
    inner_->Sync();
  }
  // Like a real close that fails: the handle is released all the same.
  void Close() override {
    const bool fail = counter_->ShouldFail("File::Close");
    inner_->Close();
    if (fail) ThrowErrno(counter_->Error());
  }
  FileStatus Status() override {
    counter_->Check("File::Status");
    return inner_->Status();
  }
  void SetOwner(unsigned owner, unsigned group) override {
    counter_->Check("File::SetOwner");
    inner_->SetOwner(owner, group);
  }
  bool MaySetOwner(unsigned owner, unsigned group) override {
    counter_->Check("File::MaySetOwner");
    return !counter_->OwnerChangesRefused() && inner_->MaySetOwner(owner, group);
  }
  void SetPermissions(unsigned permissions) override {
    counter_->Check("File::SetPermissions");
    inner_->SetPermissions(permissions);
  }
  void SetModificationTime(const FileTime& time) override {
    counter_->Check("File::SetModificationTime");
    inner_->SetModificationTime(time);
  }
  LockOutcome LockExclusive(const std::function<bool()>& keepWaiting) override {
    counter_->Check("File::LockExclusive");
    return counter_->LocksRefused() ? LockOutcome::NoLocks : inner_->LockExclusive(keepWaiting);
  }
  void Truncate() override {
    counter_->Check("File::Truncate");
    inner_->Truncate();
  }
  std::optional<std::vector<std::string>> AttributeNames() override {
    counter_->Check("File::AttributeNames");
    return inner_->AttributeNames();
  }
  std::optional<std::string> Attribute(const std::string& name) override {
    counter_->Check("File::Attribute");
    return inner_->Attribute(name);
  }
  void SetAttribute(const std::string& name, const std::string& value) override {
    counter_->Check("File::SetAttribute");
    inner_->SetAttribute(name, value);
  }
  void RemoveAttribute(const std::string& name) override {
    counter_->Check("File::RemoveAttribute");
    inner_->RemoveAttribute(name);
  }

 private:
  // How much of `count` bytes from the position may be read, where reads end early.
  std::size_t Readable(std::size_t count) {
    const auto& end = counter_->ReadsEndAt();
    if (created_ || !end) return count;
    // With an end of 100 and the position at 90, a count of 64 becomes 10. At position 120 the
    // difference is -20, and raising it to 0 keeps it from turning into a huge std::size_t.
    const std::int64_t left = std::max<std::int64_t>(*end - inner_->Position(), 0);
    return static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(count)));
  }

  DiskFilePtr inner_;
  std::shared_ptr<OperationCounter> counter_;
  const bool created_;
};

}  // namespace

// The count goes up before the comparison, so the first call is number 1 and a failAt of 0 never
// matches. Testing for equality fails one call and lets later ones, such as a caller's cleanup,
// through. With failAt 3, failedIndex_ becomes 2.
bool OperationCounter::ShouldFail(const char* operation) {
  ++count_;
  log_.push_back(operation);
  if (count_ != failAt_) return false;
  failed_ = operation;
  failedIndex_ = log_.size() - 1;
  return true;
}

// ShouldFail runs first, so calls listed in always_ are counted and logged too, and error_ wins
// when both apply. A failure from always_ does not set failed_.
int OperationCounter::ErrorFor(const char* operation) {
  if (ShouldFail(operation)) return error_;
  const auto always = always_.find(operation);
  return always != always_.end() ? always->second : 0;
}

void OperationCounter::Check(const char* operation) {
  if (const int error = ErrorFor(operation)) ThrowErrno(error);
}

FailingFileSystem::FailingFileSystem(FileSystem& inner, int failAt, int error)
    : inner_(inner), counter_(std::make_shared<OperationCounter>(failAt, error)) {}

DiskFilePtr FailingFileSystem::Wrap(DiskFilePtr file, Origin origin) {
  return std::make_unique<FailingFile>(std::move(file), counter_, origin == Origin::Created);
}

DiskFilePtr FailingFileSystem::OpenReadOnly(const Place& path) {
  counter_->Check("OpenReadOnly");
  return Wrap(inner_.OpenReadOnly(path));
}

DiskFilePtr FailingFileSystem::OpenReadWrite(const Place& path) {
  counter_->Check("OpenReadWrite");
  return Wrap(inner_.OpenReadWrite(path));
}

DiskFilePtr FailingFileSystem::CreateNew(const Place& path) {
  counter_->Check("CreateNew");
  return Wrap(inner_.CreateNew(path), Origin::Created);
}

void FailingFileSystem::Delete(const Place& path) {
  counter_->Check("Delete");
  inner_.Delete(path);
}

void FailingFileSystem::Rename(const Place& from, const Place& to) {
  counter_->Check("Rename");
  inner_.Rename(from, to);
}

void FailingFileSystem::RenameNoReplace(const Place& from, const Place& to) {
  counter_->Check("RenameNoReplace");
  // Refused only after the count, so a failure planned for this call wins with its own error.
  if (noReplaceRefused_) throw SystemError(EINVAL, messages::kCannotRenameSafely);
  inner_.RenameNoReplace(from, to);
}

void FailingFileSystem::Link(const Place& from, const Place& to) {
  counter_->Check("Link");
  if (linksRefused_) throw SystemError(EPERM, messages::kCannotRenameSafely);
  inner_.Link(from, to);
}

RenameSafety FailingFileSystem::RenameSafetyIn(const Place& directory) {
  counter_->Check("RenameSafetyIn");
  const RenameSafety real = inner_.RenameSafetyIn(directory);
  return safety_ ? *safety_ : real;
}

void FailingFileSystem::SyncDirectory(const Place& directory) {
  counter_->Check("SyncDirectory");
  inner_.SyncDirectory(directory);
}

std::string FailingFileSystem::Resolve(const std::string& path) {
  counter_->Check("Resolve");
  return inner_.Resolve(path);
}

std::optional<FileStatus> FailingFileSystem::LinkStatus(const Place& path) {
  counter_->Check("LinkStatus");
  return inner_.LinkStatus(path);
}

// Walks the log back from the failed operation. For Resolve, Rename, SyncDirectory with the last
// one failing, Rename is found at index 1, which differs from 2, so the answer is true. A Rename
// that itself failed gives false, as it was never passed on.
bool FailingFileSystem::FailedAfterRename() const {
  const auto& log = counter_->Log();
  // The failed index is 0 before any failure as well as when the first operation fails, so the
  // empty name tells them apart.
  if (FailedOperation().empty()) return false;
  for (std::size_t i = counter_->FailedIndex() + 1; i-- > 0;) {
    if (log[i] == "Rename") return i != counter_->FailedIndex();
    if (log[i] == "OpenReadWrite" || log[i] == "Resolve") return false;
  }
  return false;
}

DiskFilePtr FailingFileSystem::OpenOrCreate(const Place& path) {
  counter_->Check("OpenOrCreate");
  // Wrapped as opened even if the call made the file, since the result does not tell which
  // happened.
  return Wrap(inner_.OpenOrCreate(path));
}

std::vector<std::string> FailingFileSystem::Names(const Place& directory) {
  counter_->Check("Names");
  return inner_.Names(directory);
}

DiskFilePtr FailingFileSystem::OpenFolder(const Place& directory) {
  counter_->Check("OpenFolder");
  if (counter_->FolderLocksRefused()) return nullptr;
  DiskFilePtr folder = inner_.OpenFolder(directory);
  // FailingFile uses its inner file without a null check, so a missing folder stays null and is
  // not wrapped.
  return folder ? Wrap(std::move(folder)) : nullptr;
}

std::vector<ListedEntry> FailingFileSystem::List(const Place& directory) {
  counter_->Check("List");
  return inner_.List(directory);
}

}  // namespace belvane::testing
