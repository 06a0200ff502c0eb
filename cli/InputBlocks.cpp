/*
 * Passes a byte source through one fixed block and keeps track of line and column, with counted_
 * <= at_ <= length_ as long as callers take no more than Left(). Refill and Gather replace or move
 * the block's bytes, so each counts what it lets go of first. The free functions word the errors
 * and convert the numbers of the readings.
 */
#include "cli/InputBlocks.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

constexpr const char* kUnexpected = "unexpected ";
constexpr const char* kIllFormedUtf8 = "ill-formed UTF-8 byte ";

constexpr std::size_t kKeptRoom = 64 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string Placed(Spot spot) {
  return "line " + std::to_string(spot.Line + 1) + ", column " + std::to_string(spot.Column + 1) + ": ";
}

bool InputBlocks::Refill() {
  // Must come before the reset, since the line breaks in this block can't be seen once it is
  // overwritten. It counts the whole block, which is why everything must have been taken.
  Count(length_);
  at_ = counted_ = length_ = 0;
  if (!ended_) length_ = input_.ReadSome(block_.data(), block_.size());
  ended_ = length_ == 0;
  return !ended_;
}

// `count` may be at most the block's size, as the block never grows.
bool InputBlocks::Gather(std::size_t count) {
  if (Left() >= count) return true;
  if (ended_) return false;
  // Only the taken bytes are counted here; those left move to the front and are counted from there
  // later. The two ranges may overlap, hence memmove.
  Count(at_);
  std::memmove(block_.data(), At(), Left());
  length_ = Left();
  at_ = counted_ = 0;
  while (length_ < count) {
    const std::size_t read = input_.ReadSome(block_.data() + length_, block_.size() - length_);
    // What was read so far stays there to take, and ended_ is left for Refill to set.
    if (read == 0) return false;
    length_ += read;
  }
  return true;
}

bool InputBlocks::SkipSpace() {
  for (;;) {
    while (at_ < length_ && IsSpace(block_[at_])) ++at_;
    if (at_ < length_) return true;
    if (!Refill()) return false;
  }
}

void InputBlocks::SkipByteOrderMark() {
  static constexpr std::string_view kMark = "\xEF\xBB\xBF";
  Gather(kMark.size());
  if (std::string_view(At(), std::min(Left(), kMark.size())) == kMark) at_ += kMark.size();
}

void InputBlocks::Count(std::size_t to) {
  const char* from = block_.data() + counted_;
  const char* const end = block_.data() + to;
  while (const auto* lineBreak = static_cast<const char*>(std::memchr(from, '\n', end - from))) {
    ++line_;
    column_ = 0;
    from = lineBreak + 1;
  }
  column_ += static_cast<std::size_t>(end - from);
  counted_ = to;
}

std::string Unexpected(std::string_view from) {
  if (from.empty()) return kEndOfInput;
  const auto first = static_cast<unsigned char>(from.front());
  char text[40];
  if (first >= 0x20 && first < 0x7F) {
    std::snprintf(text, sizeof text, "%s'%c'", kUnexpected, first);
    return text;
  }
  const std::size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
  const std::string character(from.substr(0, length));
  // The length above is only what the first byte promises; 0x80 to 0xC1 can't start a sequence,
  // and the rest may be cut short or malformed.
  if (first >= 0x80 && (first < 0xC2 || character.size() < length || !IsUtf8(character))) {
    std::snprintf(text, sizeof text, "%s0x%02X", kIllFormedUtf8, first);
    return text;
  }
  // The mask keeps the first byte's payload bits, 0x1F for two bytes. C3 A9 gives 3, then 3 << 6 |
  // 0x29, which is U+00E9.
  char32_t point = length == 1 ? first : first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    point = point << 6 | (static_cast<unsigned char>(character[i]) & 0x3F);
  std::snprintf(text, sizeof text, "%sU+%04X", kUnexpected, static_cast<unsigned>(point));
  return text;
}

std::optional<double> NearestDouble(std::string_view text) {
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc()) return value;
  // Out of range: too large where the point, with the exponent, lies right of the first
  // significant digit, too small where it lies left of it.
  const bool negative = text.starts_with('-');
  text.remove_prefix(negative ? 1 : 0);
  const std::size_t exponentAt = std::min(text.find_first_of("eE"), text.size());
  const std::string_view mantissa = text.substr(0, exponentAt);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_not_of("0.");
  // The first significant digit's place relative to the point: "123.4e400" starts at 3 and ends at
  // 403, too large; "0.001e-400" starts at -2 and ends at -402, too small.
  long long scale = first == std::string_view::npos ? 0
                    : first < point                 ? static_cast<long long>(point - first)
                                                    : -static_cast<long long>(first - point - 1);
  if (exponentAt < text.size()) {
    std::string_view exponent = text.substr(exponentAt + 1);
    const bool down = exponent.starts_with('-');
    exponent.remove_prefix(exponent.starts_with('-') || exponent.starts_with('+') ? 1 : 0);
    long long written = 0;
    // Saturated: any exponent past a billion decides alone.
    for (const char digit : exponent) written = std::min(written * 10 + (digit - '0'), 1'000'000'000'000LL);
    scale += down ? -written : written;
  }
  if (scale > 0) return std::nullopt;
  return negative ? -0.0 : 0.0;
}

void Release(std::string& gathered) {
  gathered.clear();
  // clear() alone keeps the capacity; the swap hands it to a temporary that frees it.
  if (gathered.capacity() > kKeptRoom) std::string().swap(gathered);
}

}  // namespace belvane::cli
