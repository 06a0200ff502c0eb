#include "io/PosixFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "io/DiskWatch.h"
#include "io/IoError.h"
#include "io/NewFileRules.h"
#include "io/PosixFileSystem.h"

namespace belvane {

PosixFile::PosixFile(int descriptor, std::optional<std::int64_t> statSize,
                     std::optional<FileIdentity> identity)
    : descriptor_(descriptor), knownSize_(statSize.value_or(0)), statSize_(statSize), identity_(identity) {}

PosixFile::~PosixFile() {
  if (descriptor_ < 0) return;
  const DiskCall call("close");
  ::close(descriptor_);
}

void PosixFile::RequireOpen() const {
  if (descriptor_ < 0) Fail(EBADF);
}

void PosixFile::Fail(int error) const { ThrowErrno(error); }

void PosixFile::Seek(std::int64_t position) {
  RequireOpen();
  if (position < 0) Fail(EINVAL);
  position_ = position;
}

std::int64_t PosixFile::Position() {
  RequireOpen();
  return position_;
}

std::int64_t PosixFile::Size() {
  RequireOpen();
  struct stat info {};
  const DiskCall call("fstat");
  if (::fstat(descriptor_, &info) != 0) Fail(errno);
  knownSize_ = info.st_size;
  if (statSize_ != info.st_size) endReached_ = false;
  statSize_ = info.st_size;
  return info.st_size;
}

bool PosixFile::AtEnd() {
  RequireOpen();
  if (position_ < knownSize_) return false;
  return position_ >= Size();
}

bool PosixFile::HasBytesLeft(std::int64_t count) {
  RequireOpen();
  if (count <= knownSize_ - position_) return true;
  return File::HasBytesLeft(count);
}

std::size_t PosixFile::ReadFromCache(char* out, std::size_t count) {
  if (cacheLength_ == 0 || position_ < cacheStart_) return 0;
  const std::int64_t offset = position_ - cacheStart_;
  if (offset >= static_cast<std::int64_t>(cacheLength_)) return 0;
  const std::size_t available = cacheLength_ - static_cast<std::size_t>(offset);
  const std::size_t taken = count < available ? count : available;
  std::memcpy(out, cache_.get() + offset, taken);
  position_ += static_cast<std::int64_t>(taken);
  NoteExtent(position_);
  return taken;
}

void PosixFile::ForgetWhatWasRead() {
  cacheLength_ = 0;
  endReached_ = false;
}

void PosixFile::NoteShortRead(std::int64_t end) {
  if (statSize_ == end) endReached_ = true;
}

// One pread; small requests fill the read-ahead block first.
std::size_t PosixFile::ReadFromDisk(char* out, std::size_t count) {
  const DiskCall call("pread");
  for (;;) {
    if (count >= kReadAhead) {
      const ssize_t got = ::pread(descriptor_, out, count, position_);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(errno);
      position_ += got;
      NoteExtent(position_);
      if (static_cast<std::size_t>(got) < count) NoteShortRead(position_);
      return static_cast<std::size_t>(got);
    }
    if (!cache_) cache_ = std::make_unique_for_overwrite<char[]>(kReadAhead);
    const ssize_t got = ::pread(descriptor_, cache_.get(), kReadAhead, position_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(errno);
    cacheStart_ = position_;
    cacheLength_ = static_cast<std::size_t>(got);
    NoteExtent(cacheStart_ + got);
    if (cacheLength_ < kReadAhead) NoteShortRead(cacheStart_ + got);
    return ReadFromCache(out, count);
  }
}

std::size_t PosixFile::ReadSome(void* buffer, std::size_t count) {
  RequireOpen();
  if (count == 0) return 0;
  auto* out = static_cast<char*>(buffer);
  const std::size_t cached = ReadFromCache(out, count);
  if (cached > 0) return cached;
  if (endReached_ && position_ >= *statSize_) return 0;
  return ReadFromDisk(out, count);
}

void PosixFile::WriteExact(const void* buffer, std::size_t count) {
  RequireOpen();
  ForgetWhatWasRead();
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  const DiskCall call("pwrite");
  while (done < count) {
    const ssize_t put = ::pwrite(descriptor_, in + done, count - done, position_);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail(errno);
    if (put == 0) ThrowDiskFull();
    done += static_cast<std::size_t>(put);
    position_ += put;
  }
  NoteExtent(position_);
  StartWriteBehind();
}

// A long sequential write hands each finished stretch to the disk as it goes, so the fsync
// that makes the file durable finds little left to wait for.
void PosixFile::StartWriteBehind() {
  if (position_ < writeBehindStart_) writeBehindStart_ = position_;
  if (position_ - writeBehindStart_ < kWriteBehind) return;
  // Only a hint: a write-back failure is reported, and raised, by the fsync that follows.
  const DiskCall call("sync_file_range");
  ::sync_file_range(descriptor_, writeBehindStart_, position_ - writeBehindStart_, SYNC_FILE_RANGE_WRITE);
  writeBehindStart_ = position_;
}

namespace {

// Refusals that only mean these two files cannot be copied in the kernel.
bool KernelCopyRefused(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

std::optional<std::size_t> PosixFile::KernelCopy(PosixFile& from, std::size_t count) {
  const DiskCall call("copy_file_range");
  for (;;) {
    loff_t in = from.position_;
    loff_t out = position_;
    const ssize_t copied = ::copy_file_range(from.descriptor_, &in, descriptor_, &out, count, 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0 && KernelCopyRefused(errno)) return std::nullopt;
    if (copied < 0) Fail(errno);
    from.position_ += copied;
    from.NoteExtent(from.position_);
    position_ += copied;
    NoteExtent(position_);
    StartWriteBehind();
    return static_cast<std::size_t>(copied);
  }
}

std::size_t PosixFile::CopyFrom(File& source, std::size_t count, std::span<char> buffer) {
  auto* from = kernelCopyRefused_ ? nullptr : dynamic_cast<PosixFile*>(&source);
  if (!from) return File::CopyFrom(source, count, buffer);
  RequireOpen();
  from->RequireOpen();
  if (count == 0) return 0;
  ForgetWhatWasRead();
  if (const auto copied = KernelCopy(*from, count)) return *copied;
  kernelCopyRefused_ = true;
  return File::CopyFrom(source, count, buffer);
}

std::int64_t PosixFile::HoleEnd(std::int64_t position) {
  RequireOpen();
  // Only the returned offset is used; every read and write names its own position.
  const DiskCall call("lseek");
  const off_t data = ::lseek(descriptor_, position, SEEK_DATA);
  if (data >= 0) return std::max<std::int64_t>(data, position);
  // No data at or after the position: the rest of the file is one hole.
  if (errno == ENXIO) return std::max(position, Size());
  return position;
}

void PosixFile::Sync() {
  RequireOpen();
  const DiskCall call("fsync");
  if (::fsync(descriptor_) != 0) Fail(errno);
}

void PosixFile::Close() {
  if (descriptor_ < 0) return;
  const int descriptor = descriptor_;
  descriptor_ = -1;
  const DiskCall call("close");
  if (::close(descriptor) != 0 && errno != EINTR) Fail(errno);
}

FileStatus PosixFile::Status() {
  RequireOpen();
  struct stat info {};
  const DiskCall call("fstat");
  if (::fstat(descriptor_, &info) != 0) Fail(errno);
  return StatusFromStat(info);
}

FileIdentity PosixFile::Identity() {
  if (!identity_) identity_ = Status().Identity;
  return *identity_;
}

void PosixFile::SetOwner(unsigned owner, unsigned group) {
  RequireOpen();
  const DiskCall call("fchown");
  if (::fchown(descriptor_, static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) Fail(errno);
}

bool PosixFile::MaySetOwner(unsigned owner, unsigned group) {
  RequireOpen();
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) Fail(errno);
  FileStatus shown;
  shown.Owner = info.st_uid;
  shown.Group = info.st_gid;
  return MayGiveFile(shown, owner, group);
}

void PosixFile::SetPermissions(unsigned permissions) {
  RequireOpen();
  const DiskCall call("fchmod");
  if (::fchmod(descriptor_, static_cast<mode_t>(permissions & 07777)) != 0) Fail(errno);
}

void PosixFile::SetModificationTime(const FileTime& time) {
  RequireOpen();
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(time.Seconds), static_cast<long>(time.Nanoseconds)}};
  const DiskCall call("futimens");
  if (::futimens(descriptor_, times) != 0) Fail(errno);
}

namespace {

// A lock the file system cannot give: no lock manager (NFS without one), or no locks at all.
bool LockRefused(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

// An attribute listing or value that grew between asking its size and reading it.
constexpr int kAttributeAttempts = 8;

// A lock that is not waited for answers at once, unless the disk does not; one that is waited
// for waits for another writer.
int TakeLock(int descriptor, int operation) {
  if ((operation & LOCK_NB) == 0) return ::flock(descriptor, operation);
  const DiskCall call("flock");
  return ::flock(descriptor, operation);
}

}  // namespace

LockOutcome PosixFile::LockExclusive(const std::function<bool()>& keepWaiting) {
  RequireOpen();
  const int operation = keepWaiting ? LOCK_EX | LOCK_NB : LOCK_EX;
  while (TakeLock(descriptor_, operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && keepWaiting)
      return keepWaiting() ? WaitForLock(keepWaiting) : LockOutcome::GaveUp;
    if (LockRefused(errno)) return LockOutcome::NoLocks;
    Fail(errno);
  }
  return LockOutcome::Taken;
}

namespace {

constexpr auto kLockPoll = std::chrono::milliseconds(50);

// A wait for a lock on a thread of its own, over a second descriptor of the same open file:
// the lock, once it comes, belongs to that open file, whichever descriptor asked for it.
struct LockWaiter {
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  // The caller has stopped waiting: whoever sees the lock come lets it go again.
  bool abandoned = false;
  int error = 0;
  int descriptor = -1;
};

// Lets go of a lock that came after its caller had stopped waiting, then of the descriptor.
void LetGo(LockWaiter& waiter) {
  if (waiter.error == 0) ::flock(waiter.descriptor, LOCK_UN);
  ::close(waiter.descriptor);
}

void WaitInKernel(const std::shared_ptr<LockWaiter>& waiter) {
  int error = 0;
  while (::flock(waiter->descriptor, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error = errno;
    break;
  }
  const std::lock_guard<std::mutex> lock(waiter->mutex);
  waiter->finished = true;
  waiter->error = error;
  if (waiter->abandoned) LetGo(*waiter);
  waiter->ended.notify_all();
}

}  // namespace

// A flock that blocks cannot be asked to stop, so the kernel's wait runs on another thread,
// and this one asks `keepWaiting` meanwhile. When the caller stops, that thread stays blocked
// until the lock comes, and then lets it go at once: the wait costs a thread, never the lock.
LockOutcome PosixFile::WaitForLock(const std::function<bool()>& keepWaiting) {
  auto waiter = std::make_shared<LockWaiter>();
  waiter->descriptor = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  if (waiter->descriptor < 0) Fail(errno);
  try {
    std::thread(WaitInKernel, waiter).detach();
  } catch (const std::system_error&) {
    ::close(waiter->descriptor);
    Fail(EAGAIN);
  }
  std::unique_lock<std::mutex> lock(waiter->mutex);
  const auto abandon = [&] {
    waiter->abandoned = true;
    if (waiter->finished) LetGo(*waiter);
  };
  while (!waiter->ended.wait_for(lock, kLockPoll, [&] { return waiter->finished; })) {
    lock.unlock();
    bool goOn = false;
    try {
      goOn = keepWaiting();
    } catch (...) {
      lock.lock();
      abandon();
      throw;
    }
    lock.lock();
    if (!goOn) {
      abandon();
      return LockOutcome::GaveUp;
    }
  }
  ::close(waiter->descriptor);
  if (waiter->error == 0) return LockOutcome::Taken;
  if (LockRefused(waiter->error)) return LockOutcome::NoLocks;
  Fail(waiter->error);
}

void PosixFile::Truncate() {
  RequireOpen();
  const DiskCall call("ftruncate");
  while (::ftruncate(descriptor_, 0) != 0) {
    if (errno != EINTR) Fail(errno);
  }
  position_ = 0;
  knownSize_ = 0;
  ForgetWhatWasRead();
  writeBehindStart_ = 0;
}

std::optional<std::vector<std::string>> PosixFile::AttributeNames() {
  RequireOpen();
  const DiskCall call("flistxattr");
  for (int attempt = 0; attempt < kAttributeAttempts; ++attempt) {
    const ssize_t size = ::flistxattr(descriptor_, nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) return std::nullopt;
    if (size < 0) Fail(errno);
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0 : ::flistxattr(descriptor_, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) Fail(errno);
    list.resize(static_cast<std::size_t>(got));
    // Each name ends with a zero byte.
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < list.size()) {
      const std::size_t end = std::min(list.find('\0', start), list.size());
      if (end > start) names.push_back(list.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }
  Fail(ERANGE);
}

std::optional<std::string> PosixFile::Attribute(const std::string& name) {
  RequireOpen();
  const DiskCall call("fgetxattr");
  for (int attempt = 0; attempt < kAttributeAttempts; ++attempt) {
    const ssize_t size = ::fgetxattr(descriptor_, name.c_str(), nullptr, 0);
    if (size < 0 && errno == ENODATA) return std::nullopt;
    if (size < 0) Fail(errno);
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0 : ::fgetxattr(descriptor_, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0 && errno == ENODATA) return std::nullopt;
    if (got < 0) Fail(errno);
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
  Fail(ERANGE);
}

void PosixFile::SetAttribute(const std::string& name, const std::string& value) {
  RequireOpen();
  const DiskCall call("fsetxattr");
  if (::fsetxattr(descriptor_, name.c_str(), value.data(), value.size(), 0) != 0) Fail(errno);
}

void PosixFile::RemoveAttribute(const std::string& name) {
  RequireOpen();
  const DiskCall call("fremovexattr");
  if (::fremovexattr(descriptor_, name.c_str()) != 0 && errno != ENODATA) Fail(errno);
}

}  // namespace belvane
