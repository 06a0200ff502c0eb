#pragma once
// A DiskFile over a POSIX descriptor. Small reads are served from a read-ahead block, so a
// header walk costs a handful of system calls instead of one per field. What has been read
// or written shows where the end lies at least, so most end checks need no fstat, and a
// copy between two of them stays in the kernel. A read that ends short exactly at the size
// the last fstat found is taken as the end, so an inspection need not read once more to
// meet it; the next fstat that finds another size takes that back.
#include <memory>
#include <optional>
#include <string>

#include "io/DiskFile.h"

namespace belvane {

class PosixFile final : public DiskFile {
 public:
  // `statSize` and `identity`: what an fstat of the open found, where it made one.
  explicit PosixFile(int descriptor, std::optional<std::int64_t> statSize = std::nullopt,
                     std::optional<FileIdentity> identity = std::nullopt);
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  void Seek(std::int64_t position) override;
  std::int64_t Position() override;
  std::int64_t Size() override;
  void WriteExact(const void* buffer, std::size_t count) override;
  std::size_t ReadSome(void* buffer, std::size_t count) override;
  bool AtEnd() override;
  bool HasBytesLeft(std::int64_t count) override;
  // Between two PosixFiles the bytes stay in the kernel, unless it has refused these two.
  std::size_t CopyFrom(File& source, std::size_t count, std::span<char> buffer) override;
  // Asks the file system (SEEK_DATA), so a sparse file's holes need not be read.
  std::int64_t HoleEnd(std::int64_t position) override;
  void Sync() override;
  void Close() override;
  FileStatus Status() override;
  // Known from the open's fstat where it made one, so a look at a file costs none more.
  FileIdentity Identity() override;
  void SetOwner(unsigned owner, unsigned group) override;
  // CAP_CHOWN, or for the group alone the file's own owner being a member of it.
  bool MaySetOwner(unsigned owner, unsigned group) override;
  void SetPermissions(unsigned permissions) override;
  void SetModificationTime(const FileTime& time) override;
  // The wait is the kernel's, so the lock passes on the moment it is let go; with
  // `keepWaiting` it runs on a thread of its own (see WaitForLock).
  LockOutcome LockExclusive(const std::function<bool()>& keepWaiting) override;
  void Truncate() override;
  std::optional<std::vector<std::string>> AttributeNames() override;
  std::optional<std::string> Attribute(const std::string& name) override;
  void SetAttribute(const std::string& name, const std::string& value) override;
  void RemoveAttribute(const std::string& name) override;

 private:
  void RequireOpen() const;
  std::size_t ReadFromCache(char* out, std::size_t count);
  std::size_t ReadFromDisk(char* out, std::size_t count);
  [[noreturn]] void Fail(int error) const;
  void StartWriteBehind();
  void NoteShortRead(std::int64_t end);
  // After a write, what reading found of the file may no longer hold.
  void ForgetWhatWasRead();
  void NoteExtent(std::int64_t end) { knownSize_ = end > knownSize_ ? end : knownSize_; }
  // One copy_file_range; nothing when the kernel refuses it for these two files.
  std::optional<std::size_t> KernelCopy(PosixFile& from, std::size_t count);
  LockOutcome WaitForLock(const std::function<bool()>& keepWaiting);

  static constexpr std::size_t kReadAhead = 4096;
  static constexpr std::int64_t kWriteBehind = std::int64_t{8} << 20;
  int descriptor_;
  std::int64_t position_ = 0;
  // The file is at least this long: the last fstat, or the furthest byte read or written.
  std::int64_t knownSize_ = 0;
  // What the last fstat found, and whether a read has since come up short right there.
  std::optional<std::int64_t> statSize_;
  std::optional<FileIdentity> identity_;
  bool endReached_ = false;
  bool kernelCopyRefused_ = false;
  // Where the bytes not yet handed to the disk begin.
  std::int64_t writeBehindStart_ = 0;
  std::int64_t cacheStart_ = 0;
  std::size_t cacheLength_ = 0;
  // Made at the first small read, so a file read only in blocks (as a header walk reads it)
  // costs no room for it; left uninitialised: only the first cacheLength_ bytes are read.
  std::unique_ptr<char[]> cache_;
};

}  // namespace belvane
