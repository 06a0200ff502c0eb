#pragma once
// The openings and directory operations the program uses. Tests swap in a version that
// fails on demand; the walks and the batch only see this interface. Every member raises
// IoError on failure (SystemError when the system gave a number). Each entry or folder is a
// Place: a path, or a name in an open folder, reached through that folder alone and never
// through a symbolic link at that name (a file opened there that is one is refused with
// "Symbolic link not followed").
#include <optional>
#include <string>
#include <vector>

#include "io/DiskFile.h"
#include "io/Place.h"
#include "io/RenameSafety.h"

namespace belvane {

// One entry of a directory as a listing gives it.
struct ListedEntry {
  std::string Name;  // the directory's bytes
  // What the entry is, a symbolic link followed to what it names: Regular, Directory, or
  // Other (anything else, and a link that names nothing that can be looked at).
  FileStatus::Kind Type = FileStatus::Kind::Other;
  // The entry itself is a symbolic link; Type is then what it names.
  bool SymbolicLink = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Others may read and write the file meanwhile; nothing is locked.
  virtual DiskFilePtr OpenReadOnly(const Place& path) = 0;
  // A file with no write bit in its mode is refused with "File access denied", even for root.
  virtual DiskFilePtr OpenReadWrite(const Place& path) = 0;

  // Creates a file that must not exist yet; any entry at `path`, link or not, is an error.
  // Its mode is 0600, so nobody but its creator may open it, whatever the umask; a default
  // ACL of the folder may still have given it an access ACL (masked to nothing).
  virtual DiskFilePtr CreateNew(const Place& path) = 0;

  virtual void Delete(const Place& path) = 0;
  // Takes `to`'s place in one step where `to` exists.
  virtual void Rename(const Place& from, const Place& to) = 0;
  // Gives `from` the name `to` only where no entry has it, in a way nothing can come between:
  // raises "A file of the new name exists" when one has it (also one that differs only in case
  // where the folder ignores case), and "Cannot rename here without risk of replacing a file"
  // (a SystemError of EINVAL) where the file system cannot refuse a replacement.
  virtual void RenameNoReplace(const Place& from, const Place& to) = 0;
  // A second name `to` for the file `from` names, never in another entry's place: "A file of
  // the new name exists" when one has it, "Cannot rename here without risk of replacing a
  // file" where the file system makes no second names (vfat, exfat).
  virtual void Link(const Place& from, const Place& to) = 0;
  // What a rename over a name in `directory` comes to should the power go.
  virtual RenameSafety RenameSafetyIn(const Place& directory) = 0;

  // Makes renames and creations in `directory` durable.
  virtual void SyncDirectory(const Place& directory) = 0;

  // The absolute path with every symbolic link and "." or ".." resolved; the file must exist.
  virtual std::string Resolve(const std::string& path) = 0;
  // The entry itself, a symbolic link not followed; nothing when there is no such entry.
  virtual std::optional<FileStatus> LinkStatus(const Place& path) = 0;

  // Opens the file read-write, creating it when missing, and never truncates it, so a file
  // found at `path` keeps its bytes until its user has decided. A symbolic link is never
  // followed, a named pipe never waited for, and a file with no write bit is refused.
  virtual DiskFilePtr OpenOrCreate(const Place& path) = 0;
  // The names the directory holds, as its bytes, without "." and "..".
  virtual std::vector<std::string> Names(const Place& directory) = 0;

  // The directory itself, opened to hold its lock (LockExclusive, Status and Close are all it
  // serves). Nothing where its lock would not reach every writer of the folder: a network
  // file system locks a directory on each machine apart. A folder that cannot be opened
  // raises, as for every writer alike: one writer locking the folder while another locks
  // its temporary file would not take turns at all.
  virtual DiskFilePtr OpenFolder(const Place& directory) = 0;

  // The entries of the directory with what each is, without "." and "..".
  virtual std::vector<ListedEntry> List(const Place& directory) = 0;
};

// The process-wide POSIX implementation.
FileSystem& RealFileSystem();

}  // namespace belvane
