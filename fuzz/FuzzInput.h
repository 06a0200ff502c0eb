#pragma once
// Takes a fuzzer's bytes apart: knobs first, the file last. Running out of bytes yields
// zeros, so every input decodes to something.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vqf/Rewrite.h"

namespace belvane::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t TakeByte();
  std::string TakeBytes(std::size_t count);
  std::string Rest();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// The largest piece one read may deliver; 0 leaves reads whole.
std::size_t TakeShortReadKnob(FuzzInput& input);

// One byte of change flags (five tags, then "Permission to save"), the header pointer
// choice, five text lengths, then the texts; one byte of drop flags for the four texts; then
// per further tag one byte (change, drop, text length) and its text.
TagEdits TakeTagEdits(FuzzInput& input);

}  // namespace belvane::fuzz
