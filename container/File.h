#pragma once
// The file services the walks use: one open file with a byte position. Every operation
// either succeeds or raises IoError; nothing fails silently.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace belvane {

class File {
 public:
  virtual ~File() = default;

  // A position past the end is allowed; a negative one is refused.
  virtual void Seek(std::int64_t position) = 0;
  virtual std::int64_t Position() = 0;
  virtual std::int64_t Size() = 0;
  virtual bool AtEnd() { return Position() >= Size(); }

  // Transfers exactly `count` bytes or raises ("Read beyond end of file", "Disk full").
  virtual void ReadExact(void* buffer, std::size_t count) = 0;
  virtual void WriteExact(const void* buffer, std::size_t count) = 0;
  // Reads up to `count` bytes; returns how many arrived (0 only at the end).
  virtual std::size_t ReadSome(void* buffer, std::size_t count) = 0;

  // Makes what was written durable.
  virtual void Sync() = 0;
  // Releases the handle; a second call does nothing. Destruction closes without raising.
  virtual void Close() = 0;
};

using FilePtr = std::unique_ptr<File>;

}  // namespace belvane
