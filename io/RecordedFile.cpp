/*
 * Mirrors each seek and write on the target and its record, target first when writing, so bytes
 * whose write raised are never recorded.
 */
#include "io/RecordedFile.h"

namespace belvane {

RecordedFile::RecordedFile(File& target, File& source) : target_(target), source_(source), record_(source) {}

void RecordedFile::Seek(std::int64_t position) {
  record_.Seek(position);
  target_.Seek(position);
}

void RecordedFile::WriteExact(const void* buffer, std::size_t count) {
  target_.WriteExact(buffer, count);
  record_.WriteExact(buffer, count);
}

std::size_t RecordedFile::CopyFrom(File& from, std::size_t count, std::span<char> buffer) {
  if (&from != &source_ || record_.Position() != record_.Size()) return File::CopyFrom(from, count, buffer);
  // Taken before the copy moves the source on: 50 bytes copied from 100 are noted as starting at
  // 100, not 150.
  const std::int64_t at = from.Position();
  const std::size_t moved = target_.CopyFrom(from, count, buffer);
  record_.NoteCopied(at, static_cast<std::int64_t>(moved));
  return moved;
}

}  // namespace belvane
