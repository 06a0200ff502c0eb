#pragma once
// The file services the walks and the rewrite use: one open file with a byte position.
// Every operation either succeeds or raises IoError; nothing fails silently.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace belvane {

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

  // Releases the handle; a second call does nothing. Destruction closes without raising.
  virtual void Close() = 0;
};

using FilePtr = std::unique_ptr<File>;

}  // namespace belvane
