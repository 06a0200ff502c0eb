#include "cli/InputBlocks.h"

#include <algorithm>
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
  Count(length_);
  at_ = counted_ = length_ = 0;
  if (!ended_) length_ = input_.ReadSome(block_.data(), block_.size());
  ended_ = length_ == 0;
  return !ended_;
}

bool InputBlocks::Gather(std::size_t count) {
  if (Left() >= count) return true;
  if (ended_) return false;
  Count(at_);
  std::memmove(block_.data(), At(), Left());
  length_ = Left();
  at_ = counted_ = 0;
  while (length_ < count) {
    const std::size_t read = input_.ReadSome(block_.data() + length_, block_.size() - length_);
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
  if (first >= 0x80 && (first < 0xC2 || character.size() < length || !IsUtf8(character))) {
    std::snprintf(text, sizeof text, "%s0x%02X", kIllFormedUtf8, first);
    return text;
  }
  char32_t point = length == 1 ? first : first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    point = point << 6 | (static_cast<unsigned char>(character[i]) & 0x3F);
  std::snprintf(text, sizeof text, "%sU+%04X", kUnexpected, static_cast<unsigned>(point));
  return text;
}

void Release(std::string& gathered) {
  gathered.clear();
  if (gathered.capacity() > kKeptRoom) std::string().swap(gathered);
}

}  // namespace belvane::cli
