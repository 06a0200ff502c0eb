#pragma once
// apply's input as its readings (JSON, CSV) take it: a block at a time, with the line and
// column of any byte taken from it, and how a message names a byte it did not expect.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/ByteSource.h"

namespace belvane::cli {

inline constexpr const char* kEndOfInput = "unexpected end of input";

// A place in the input: its line and column, from 0.
struct Spot {
  std::size_t Line = 0;
  std::size_t Column = 0;
};

// "line 3, column 7: ", as a message places what it says.
std::string Placed(Spot spot);

// Lines are counted as each block is let go of, and up to a place when it is asked for, so
// the counting costs one look at each byte in all.
class InputBlocks {
 public:
  explicit InputBlocks(ByteSource& input) : input_(input), block_(kBlockSize) {}

  const char* At() const { return block_.data() + at_; }
  std::size_t Left() const { return length_ - at_; }
  void Take(std::size_t count) { at_ += count; }

  // Reads the next block once this one is all taken; false at the input's end. Raises what
  // reading the input raised.
  bool Refill();
  // Reads on until `count` bytes are left to take, or the input ends; whether they are.
  bool Gather(std::size_t count);
  // Passes over spaces and line breaks; false at the input's end.
  bool SkipSpace();
  // Passes over a UTF-8 byte order mark here, as the start of an input or of a value may
  // carry one, also when it comes in more than one read.
  void SkipByteOrderMark();
  // Where the next byte is.
  Spot Here() {
    Count(at_);
    return {line_, column_};
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Counts the lines and columns of the bytes up to `to`.
  void Count(std::size_t to);

  ByteSource& input_;
  std::vector<char> block_;
  std::size_t at_ = 0;
  std::size_t length_ = 0;
  std::size_t counted_ = 0;
  bool ended_ = false;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

// What a reading did not expect at the start of `from`: "unexpected '}'" for a character
// that prints, else its code point ("unexpected U+0001"), or the byte when it is not UTF-8
// ("ill-formed UTF-8 byte 0xFF"); the input's end when `from` is empty.
std::string Unexpected(std::string_view from);

// The double nearest to a number written as JSON writes one (`text` being one): ±0 for one
// too small to tell from zero, nothing for one too large for a double.
std::optional<double> NearestDouble(std::string_view text);

// Empties a text gathered from pieces, letting go of its room once it grew large, so one
// long text does not keep it for the rest of the reading.
void Release(std::string& gathered);

}  // namespace belvane::cli
