#pragma once
// A folder's writer turn. Every writer of a folder (the window's batch, and the companion's
// write, apply and rename) holds it while it changes anything there, so two writers never
// share the temporary file, a second writer of one file reads the first one's result, and a
// new name is never given twice. It is taken before anything in the folder is opened, and
// let go on destruction or Release.
//
// Where it is held: an exclusive flock on the folder itself, which can never be a song, so
// no writer ever holds a file open under the temporary name just to wait. A network file
// system (NFS, SMB, ...) locks a folder on each machine apart, while a file's lock reaches
// the writers of every machine; there the turn is the flock on the folder's "~temporary.vqf",
// opened without truncating it and created when missing (a turn that created it removes it
// again unless its handle was taken). Which of the two is the same for every writer of a
// folder on one machine. Where the file system has no locks at all, a writer goes on alone.
//
// Anyone who may read a folder may flock it, so the folder's lock alone would let a user who
// may not write there hold its writers back for ever. When every process holding it runs as a
// user who may not write in the folder (judged from the folder's owner, group, mode and access
// ACL, on the descriptor locked), the writer goes on without its turn (Kind::HeldByNonWriters),
// and writes through a fresh temporary name that nobody else can be using. A holder who is not
// known (its process gone, or in another PID namespace) is waited for as any writer. The
// temporary file's lock of a network file system is always waited for: its holder may be on
// another machine, and the server decides who may write there.
//
// Not re-entrant: a thread that asks for a folder's turn while it holds it gets
// std::logic_error at once, rather than waiting for itself forever; other threads and
// processes wait their turn. Taking and letting go around a look is cheap (an open, an
// fstatfs, an fstat, one flock and a close):
//   { WriterTurn turn(fileSystem, FolderOf(path), waiting); status = fileSystem.LinkStatus(path); }
// A folder held open (a Place in one) is locked through a descriptor opened from its own, so
// the turn is that very folder's, wherever its path leads meanwhile.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "io/FileSystem.h"
#include "io/IoError.h"
#include "io/LockTable.h"

namespace belvane {

namespace messages {
inline constexpr const char* kTimedOut = "Timed out waiting for another writer";
inline constexpr const char* kCancelled = "Cancelled";
}  // namespace messages

// The time limit ran out before the turn came; nothing of the file was opened.
class TurnTimedOut : public IoError {
 public:
  TurnTimedOut() : IoError(messages::kTimedOut) {}
};

// The caller's Cancelled answered true: the wait, or the write, ended there, and nothing of
// the file was written. Not a failure of the file: the caller asked for it.
class Cancelled : public Error {
 public:
  Cancelled() : Error(messages::kCancelled) {}
};

// How a turn is waited for. Every member may be left empty: then the wait has no end and
// nothing is told.
struct TurnWaiting {
  // How long the turn is waited for; none: as long as it takes. Zero: taken only if free.
  std::optional<std::chrono::milliseconds> Limit;
  // Called once, on the waiting thread, when the wait has lasted a second: the folder as the
  // turn was asked for, and the process holding the turn where /proc/locks tells it, with its
  // user where /proc tells that.
  std::function<void(const std::string& directory, const std::optional<LockHolder>& holder)> Notice;
  // Asked on the waiting thread as soon as the turn is found taken, then about every 50 ms
  // while it stays so, and once more when it has come (after Taken): true ends the wait, or
  // gives the turn back, and the turn raises Cancelled. A batch asks it besides between
  // blocks of a copy and before each rename.
  std::function<bool()> Cancelled;
  // Called on the waiting thread when the turn has come, before Cancelled is asked the last
  // time, so a caller can tell a wait it may still stop from a write it may not.
  std::function<void()> Taken;
};

class WriterTurn {
 public:
  enum class Kind {
    Folder,
    // The flock on the folder's "~temporary.vqf"; its handle carries the turn.
    TemporaryFile,
    // The file system has no locks: nobody takes turns.
    Alone,
    // Only users who may not write in the folder hold its lock: this writer goes on without
    // a turn, and writes through a fresh temporary name of its own.
    HeldByNonWriters,
  };

  // Waits for the turn of `directory` and takes it. Raises TurnTimedOut, Cancelled,
  // std::logic_error (this thread holds it already), or the IoError of a failed step; the
  // file system's refusal of locks is no error (Kind::Alone), nor a lock held by users who may
  // not write there (Kind::HeldByNonWriters).
  WriterTurn(FileSystem& fileSystem, Place directory, const TurnWaiting& waiting = {});
  ~WriterTurn();
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;

  // Lets the turn go; a second call does nothing. Raises nothing: closing a lock's handle
  // releases the lock whatever close reports.
  void Release();

  Kind Held() const { return kind_; }
  const Place& Directory() const { return directory_; }

  // Kind::TemporaryFile only: the file as the turn found it once it had come, and whether
  // this turn created it.
  const FileStatus& TemporaryStatus() const { return temporaryStatus_; }
  bool CreatedTemporary() const { return createdTemporary_; }
  // Kind::TemporaryFile only: the handle, and the turn with it, for a caller that writes
  // into the file; the turn then lasts until that handle is closed.
  DiskFilePtr TakeTemporary();

 private:
  class Clock;

  void TakeOnFolder(DiskFilePtr folder, Clock& clock);
  void TakeOnTemporaryFile(Clock& clock);
  bool TakeOnTemporaryFileOnce(const Place& path, Clock& clock);
  enum class Locked { Taken, NoLocks, HeldByNonWriters };
  Locked Lock(DiskFile& file, const FileIdentity& identity, Clock& clock);
  void Unregister();

  FileSystem& fileSystem_;
  const Place directory_;
  // As the turn's notice and errors name it.
  const std::string shown_;
  Kind kind_ = Kind::Alone;
  DiskFilePtr handle_;
  // The file locked and the thread holding it, as this process keeps its turns.
  std::optional<std::pair<FileIdentity, std::thread::id>> registered_;
  FileStatus temporaryStatus_;
  bool createdTemporary_ = false;
};

}  // namespace belvane
