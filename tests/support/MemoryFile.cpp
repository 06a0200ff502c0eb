/*
 * Keeps a file's content in a string, with one position that reads and writes share and move on.
 * Each file operation but Close first checks that the file is still open.
 */
#include "tests/support/MemoryFile.h"

#include <cerrno>
#include <cstring>

#include "io/IoError.h"

namespace belvane {

MemoryFile::MemoryFile(std::string bytes, std::size_t maxChunk)
    : bytes_(std::move(bytes)), maxChunk_(maxChunk) {}

void MemoryFile::RequireOpen() const {
  if (closed_) ThrowErrno(EBADF);
}

void MemoryFile::Seek(std::int64_t position) {
  RequireOpen();
  if (position < 0) ThrowErrno(EINVAL);
  // A position past the end is accepted: a read there gives 0, and the string grows only on a
  // write.
  position_ = position;
}

std::int64_t MemoryFile::Position() {
  RequireOpen();
  return position_;
}

std::int64_t MemoryFile::Size() {
  RequireOpen();
  return static_cast<std::int64_t>(bytes_.size());
}

std::size_t MemoryFile::ReadSome(void* buffer, std::size_t count) {
  RequireOpen();
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (position_ >= size) return 0;
  std::size_t taken = static_cast<std::size_t>(size - position_);
  if (count < taken) taken = count;
  // With 10 bytes left, a request for 8 under a cap of 3 gives 3; a cap of 0 sets no limit.
  if (maxChunk_ > 0 && maxChunk_ < taken) taken = maxChunk_;
  std::memcpy(buffer, bytes_.data() + position_, taken);
  position_ += static_cast<std::int64_t>(taken);
  return taken;
}

void MemoryFile::WriteExact(const void* buffer, std::size_t count) {
  RequireOpen();
  if (count == 0) return;
  const auto end = static_cast<std::size_t>(position_) + count;
  // With 3 bytes and position 5, writing 2 makes 7, and bytes 3 and 4 are zero.
  if (end > bytes_.size()) bytes_.resize(end, '\0');
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = static_cast<std::int64_t>(end);
}

void MemoryFile::Close() { closed_ = true; }

}  // namespace belvane
