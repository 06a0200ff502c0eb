#pragma once
// The file services the walks use: one open file with a byte position. Every operation
// either succeeds or raises IoError; nothing fails silently.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace belvane {

// Which file a name or a handle reaches, whatever the name's bytes: two names of one folder
// that a case-insensitive file system folds together give the same identity.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// What the batch needs to know of a file before it takes the file's place.
struct FileStatus {
  enum class Kind { Regular, Directory, SymbolicLink, Other };
  Kind Type = Kind::Regular;
  unsigned Permissions = 0644;  // the mode's low twelve bits: set-id, sticky and rwx
  unsigned Owner = 0;
  unsigned Group = 0;
  std::uint64_t Links = 1;
  FileIdentity Identity;
};

class File {
 public:
  virtual ~File() = default;

  // A position past the end is allowed; a negative one is refused.
  virtual void Seek(std::int64_t position) = 0;
  virtual std::int64_t Position() = 0;
  virtual std::int64_t Size() = 0;
  virtual bool AtEnd() { return Position() >= Size(); }
  // At least `count` bytes lie between the position and the end.
  virtual bool HasBytesLeft(std::int64_t count) {
    const std::int64_t left = Size() - Position();
    return count <= (left > 0 ? left : 0);
  }

  // Transfers exactly `count` bytes or raises ("Read beyond end of file", "Disk full").
  // Every read goes through ReadSome, so a short one is never lost.
  void ReadExact(void* buffer, std::size_t count);
  virtual void WriteExact(const void* buffer, std::size_t count) = 0;
  // Reads up to `count` bytes; returns how many arrived (0 only at the end).
  virtual std::size_t ReadSome(void* buffer, std::size_t count) = 0;
  // Moves up to `count` bytes from `source`'s position to this file's, advancing both, and
  // returns how many (0 only at the source's end). A file that can copy from `source`
  // without user memory does, leaving `buffer` untouched; otherwise the bytes pass through
  // it, at most its size at a time.
  virtual std::size_t CopyFrom(File& source, std::size_t count, std::span<char> buffer);
  // Where the hole at `position` ends, when the file system reports one there: every byte
  // before that reads as zero. `position` itself where there is none, or none is known.
  virtual std::int64_t HoleEnd(std::int64_t position) { return position; }

  // Makes what was written durable.
  virtual void Sync() = 0;
  // Releases the handle; a second call does nothing. Destruction closes without raising.
  virtual void Close() = 0;

  virtual FileStatus Status() = 0;
  // Takes the owner and group of `like` where the process may (silently keeping its own
  // otherwise), then its permission bits; any other failure raises.
  virtual void CopyOwnerAndPermissions(const FileStatus& like) = 0;

  // Waits, blocking, until this process alone holds the file's advisory lock, which the
  // kernel releases when the handle is closed or the process dies. False, holding nothing,
  // where the file system has no locks.
  virtual bool LockExclusive() = 0;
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

using FilePtr = std::unique_ptr<File>;

}  // namespace belvane
