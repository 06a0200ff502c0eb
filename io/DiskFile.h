#pragma once
// A file the file system opened: its bytes, and what the safe replacement needs besides
// them (its status, owner and mode, its lock, emptying it, making it durable, its extended
// attributes). The walks and the rewrite see only File.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/File.h"

namespace belvane {

// Which file a name or a handle reaches, whatever the name's bytes: two names of one folder
// that a case-insensitive file system folds together give the same identity.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// A moment as the file system keeps it: seconds since 1970 and the nanoseconds within.
struct FileTime {
  std::int64_t Seconds = 0;
  std::int64_t Nanoseconds = 0;
  auto operator<=>(const FileTime&) const = default;
};

// What the replacement needs to know of a file before it takes the file's place.
struct FileStatus {
  enum class Kind { Regular, Directory, SymbolicLink, Other };
  Kind Type = Kind::Regular;
  unsigned Permissions = 0644;  // the mode's low twelve bits: set-id, sticky and rwx
  unsigned Owner = 0;
  unsigned Group = 0;
  std::uint64_t Links = 1;
  FileIdentity Identity;
  FileTime Modified;
  std::int64_t Size = 0;
};

enum class LockOutcome {
  Taken,
  // The file system has no locks; nothing is held.
  NoLocks,
  // The caller stopped the wait; nothing is held, and nothing will be.
  GaveUp,
};

class DiskFile : public File {
 public:
  // Makes what was written durable.
  virtual void Sync() = 0;

  virtual FileStatus Status() = 0;
  // Which file the handle reaches, for as long as it is open.
  virtual FileIdentity Identity() { return Status().Identity; }
  // Raises SystemError where the system refuses: only root may give a file away, and only
  // a member may pick a group.
  virtual void SetOwner(unsigned owner, unsigned group) = 0;
  // Whether the system's rule lets this process give the file to `owner` and `group`: the
  // privilege to give files away for another owner, else that or membership for another
  // group. Nothing is changed; the file system itself may still refuse SetOwner.
  virtual bool MaySetOwner(unsigned owner, unsigned group) = 0;
  // The mode's low twelve bits: set-id, sticky and rwx.
  virtual void SetPermissions(unsigned permissions) = 0;
  // The last modification time; the access time is left as it is.
  virtual void SetModificationTime(const FileTime& time) = 0;

  // Takes the file's exclusive advisory lock for this handle, which the kernel releases when
  // the handle is closed or the process dies. While another handle holds it, waits, blocking,
  // for as long as `keepWaiting` answers true: it is asked at once when the lock is found
  // taken, then about every 50 ms, on the calling thread. An empty `keepWaiting` waits as
  // long as it takes.
  virtual LockOutcome LockExclusive(const std::function<bool()>& keepWaiting) = 0;
  // Empties the file and moves the position back to 0.
  virtual void Truncate() = 0;

  // Extended attributes (the ACL among them). The names; nothing where the file system has
  // no extended attributes at all.
  virtual std::optional<std::vector<std::string>> AttributeNames() = 0;
  // The value; nothing when the attribute has gone meanwhile.
  virtual std::optional<std::string> Attribute(const std::string& name) = 0;
  virtual void SetAttribute(const std::string& name, const std::string& value) = 0;
  virtual void RemoveAttribute(const std::string& name) = 0;
};

using DiskFilePtr = std::unique_ptr<DiskFile>;

}  // namespace belvane
