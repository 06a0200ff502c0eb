#include "io/WriterTurn.h"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "io/FolderAccess.h"
#include "io/LockTable.h"
#include "io/TemporaryName.h"

namespace belvane {
namespace {

constexpr auto kNoticeAfter = std::chrono::seconds(1);
// Each new attempt means the writer before us has finished with the name meanwhile.
constexpr int kTurnAttempts = 10000;

// The turns this process holds: the file locked, and the thread that holds it.
using HeldTurn = std::pair<FileIdentity, std::thread::id>;

std::mutex& HeldMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<HeldTurn>& TurnsHeld() {
  static std::set<HeldTurn> held;
  return held;
}

// Only tidies up after another failure, or gives back what nobody else uses.
void DeleteQuietly(FileSystem& fileSystem, const Place& path) {
  try {
    fileSystem.Delete(path);
  } catch (const std::exception&) {
  }
}

// The folder's access ACL; nothing without one, or where the file system keeps none.
std::optional<std::string> AccessList(DiskFile& folder) {
  try {
    return folder.Attribute(kAccessAclAttribute);
  } catch (const SystemError& error) {
    if (error.Number() == ENOTSUP || error.Number() == EOPNOTSUPP) return std::nullopt;
    throw;
  }
}

// Who may write in a folder, judged once, on the descriptor the turn is asked on.
class FolderWriters {
 public:
  explicit FolderWriters(DiskFile& folder) : folder_(folder) {}

  // Whether every process that holds the lock of `locked` now is known, none is this one,
  // and none runs as a user who may write in the folder.
  bool NoneHolds(const FileIdentity& locked) {
    const std::optional<std::vector<pid_t>> holders = FlockHolders(locked);
    if (!holders) return false;
    for (const pid_t holder : *holders) {
      if (holder == ::getpid()) return false;
      const std::optional<ProcessCredentials> credentials = CredentialsOf(holder);
      if (!credentials || MayWrite(*credentials)) return false;
    }
    return true;
  }

 private:
  // A folder that cannot be judged is waited for, as any writer's turn is.
  bool MayWrite(const ProcessCredentials& who) {
    try {
      if (!status_) {
        status_ = folder_.Status();
        accessList_ = AccessList(folder_);
      }
    } catch (const Error&) {
      status_.reset();
      return true;
    }
    return MayWriteFolder(*status_, accessList_, who);
  }

  DiskFile& folder_;
  std::optional<FileStatus> status_;
  std::optional<std::string> accessList_;
};

}  // namespace

// What a wait has come to: the caller's cancellation, the time limit and the notice after a
// second, all counted from when the turn was asked for.
class WriterTurn::Clock {
 public:
  Clock(const TurnWaiting& waiting, const std::string& directory)
      : waiting_(waiting), directory_(directory), start_(std::chrono::steady_clock::now()) {}

  // From now on a lock held only by users who may not write in the folder ends the wait.
  void GoPast(FolderWriters& writers) { writers_ = &writers; }

  // What LockExclusive asks; empty, so that it blocks as long as it takes, where nothing is
  // to be watched.
  std::function<bool()> KeepWaiting(const FileIdentity& locked) {
    if (!writers_ && !waiting_.Limit && !waiting_.Notice && !waiting_.Cancelled) return {};
    return [this, locked] { return Check(locked); };
  }

  bool WentPast() const { return wentPast_; }

  [[noreturn]] void ThrowWhyItEnded() const {
    if (timedOut_) throw TurnTimedOut();
    throw Cancelled();
  }

 private:
  bool Check(const FileIdentity& locked) {
    if (waiting_.Cancelled && waiting_.Cancelled()) return false;
    // Asked at every check: the lock may pass from a writer to someone who is not one.
    if (writers_ && writers_->NoneHolds(locked)) {
      wentPast_ = true;
      return false;
    }
    const auto waited = std::chrono::steady_clock::now() - start_;
    if (waiting_.Limit && waited >= *waiting_.Limit) {
      timedOut_ = true;
      return false;
    }
    if (waiting_.Notice && !noticed_ && waited >= kNoticeAfter) {
      noticed_ = true;
      waiting_.Notice(directory_, HolderOf(locked));
    }
    return true;
  }

  const TurnWaiting& waiting_;
  const std::string& directory_;
  const std::chrono::steady_clock::time_point start_;
  FolderWriters* writers_ = nullptr;
  bool noticed_ = false;
  bool timedOut_ = false;
  bool wentPast_ = false;
};

WriterTurn::WriterTurn(FileSystem& fileSystem, Place directory, const TurnWaiting& waiting)
    : fileSystem_(fileSystem), directory_(std::move(directory)), shown_(directory_.Shown()) {
  Clock clock(waiting, shown_);
  DiskFilePtr folder = fileSystem_.OpenFolder(directory_);
  if (folder) {
    TakeOnFolder(std::move(folder), clock);
  } else {
    TakeOnTemporaryFile(clock);
  }
  try {
    if (waiting.Taken) waiting.Taken();
    if (waiting.Cancelled && waiting.Cancelled()) throw Cancelled();
  } catch (...) {
    Release();
    throw;
  }
}

WriterTurn::~WriterTurn() { Release(); }

void WriterTurn::Release() {
  Unregister();
  if (!handle_) return;
  // Removed while the turn is still ours, so the next writer never finds it half gone.
  if (kind_ == Kind::TemporaryFile && createdTemporary_)
    DeleteQuietly(fileSystem_, EntryIn(directory_, kTemporaryName));
  handle_.reset();
}

DiskFilePtr WriterTurn::TakeTemporary() { return std::move(handle_); }

void WriterTurn::TakeOnFolder(DiskFilePtr folder, Clock& clock) {
  const FileIdentity identity = folder->Status().Identity;
  FolderWriters writers(*folder);
  clock.GoPast(writers);
  switch (Lock(*folder, identity, clock)) {
    case Locked::Taken:
      kind_ = Kind::Folder;
      handle_ = std::move(folder);
      return;
    case Locked::NoLocks:
      kind_ = Kind::Alone;
      return;
    case Locked::HeldByNonWriters:
      kind_ = Kind::HeldByNonWriters;
      return;
  }
}

void WriterTurn::TakeOnTemporaryFile(Clock& clock) {
  const Place path = EntryIn(directory_, kTemporaryName);
  for (int attempt = 0; attempt < kTurnAttempts; ++attempt) {
    if (TakeOnTemporaryFileOnce(path, clock)) return;
  }
  ThrowErrno(EAGAIN);
}

// False when the name no longer reaches the file whose turn came: the writer before us
// renamed or removed it, and the name has to be taken again.
bool WriterTurn::TakeOnTemporaryFileOnce(const Place& path, Clock& clock) {
  // Looked at before it is opened, so a link, a pipe or a device is never opened at all.
  const std::optional<FileStatus> before = fileSystem_.LinkStatus(path);
  if (before) RequireUsableTemporary(*before);
  DiskFilePtr file = fileSystem_.OpenOrCreate(path);
  bool locked = false;
  std::optional<FileStatus> found;
  std::optional<FileStatus> named;
  try {
    locked = Lock(*file, file->Status().Identity, clock) == Locked::Taken;
    found = file->Status();
    named = fileSystem_.LinkStatus(path);
  } catch (...) {
    // A file this writer created and holds the turn on is nobody else's yet.
    if (!before && locked) DeleteQuietly(fileSystem_, path);
    Unregister();
    throw;
  }
  const bool stillNamed = named && named->Identity == found->Identity;
  if (!locked) {
    if (!before && stillNamed) DeleteQuietly(fileSystem_, path);
    return true;
  }
  // Also when the file found is not the one looked at: it is judged from the start again.
  if (!stillNamed || (before && before->Identity != found->Identity)) {
    Unregister();
    return false;
  }
  try {
    RequireUsableTemporary(*found);
  } catch (...) {
    Unregister();
    throw;
  }
  kind_ = Kind::TemporaryFile;
  handle_ = std::move(file);
  temporaryStatus_ = *found;
  createdTemporary_ = !before;
  return true;
}

WriterTurn::Locked WriterTurn::Lock(DiskFile& file, const FileIdentity& identity, Clock& clock) {
  const HeldTurn turn{identity, std::this_thread::get_id()};
  {
    const std::lock_guard<std::mutex> lock(HeldMutex());
    if (TurnsHeld().count(turn) > 0)
      throw std::logic_error("this thread already holds the writer turn of " + shown_);
  }
  switch (file.LockExclusive(clock.KeepWaiting(identity))) {
    case LockOutcome::Taken: {
      const std::lock_guard<std::mutex> lock(HeldMutex());
      TurnsHeld().insert(turn);
      registered_ = turn;
      return Locked::Taken;
    }
    case LockOutcome::NoLocks:
      return Locked::NoLocks;
    case LockOutcome::GaveUp:
      break;
  }
  if (clock.WentPast()) return Locked::HeldByNonWriters;
  clock.ThrowWhyItEnded();
}

void WriterTurn::Unregister() {
  if (!registered_) return;
  const std::lock_guard<std::mutex> lock(HeldMutex());
  TurnsHeld().erase(*registered_);
  registered_.reset();
}

}  // namespace belvane
