/*
 * Serves a string held in memory through ReadSome, with at_ marking how far reads have come.
 */
#include "tests/support/PieceSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/IoError.h"

namespace belvane::testing {

PieceSource::PieceSource(std::string bytes, std::size_t piece, const char* failure)
    : bytes_(std::move(bytes)), piece_(piece), failure_(failure) {}

std::size_t PieceSource::ReadSome(char* into, std::size_t room) {
  if (at_ == bytes_.size() && failure_) throw IoError(failure_);
  std::size_t count = std::min(room, bytes_.size() - at_);
  // With 10 bytes, piece 4 and ample room, reads give 4, 4, then 2.
  if (piece_ > 0) count = std::min(count, piece_);
  std::memcpy(into, bytes_.data() + at_, count);
  at_ += count;
  return count;
}

}  // namespace belvane::testing
