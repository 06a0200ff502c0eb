#pragma once
// Bytes in memory handed out a few at a time, as a pipe may hand them, and a read that fails
// at their end when asked for.
#include <cstddef>
#include <string>

#include "io/ByteSource.h"

namespace belvane::testing {

class PieceSource final : public ByteSource {
 public:
  // At most `piece` bytes a read, 0 for as many as asked; at the end, `failure` raised as an
  // IoError when given, else the end.
  PieceSource(std::string bytes, std::size_t piece, const char* failure = nullptr);

  std::size_t ReadSome(char* into, std::size_t room) override;

 private:
  std::string bytes_;
  std::size_t piece_;
  const char* failure_;
  std::size_t at_ = 0;
};

}  // namespace belvane::testing
