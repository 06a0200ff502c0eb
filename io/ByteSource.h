#pragma once
// Bytes taken in order up to their end, as a stream gives them: a file, a pipe, standard
// input, or memory in tests and fuzzers.
#include <cstddef>

namespace belvane {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `room` bytes into `into`; 0 only at the end. Raises IoError.
  virtual std::size_t ReadSome(char* into, std::size_t room) = 0;
};

}  // namespace belvane
