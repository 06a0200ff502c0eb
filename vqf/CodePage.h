#pragma once
// Tag bytes are Windows-1252. The five bytes it leaves unassigned map to the C1 controls of
// the same value, so every byte has one character and every text round-trips.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace belvane {

// Bytes of the code page to UTF-8.
std::string DecodeCodePage(std::string_view bytes);
// UTF-8 to bytes of the code page; nothing when a character has no byte (or the UTF-8 is bad).
std::optional<std::string> EncodeCodePage(const std::string& utf8);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsUtf8(const std::string& text);

// Where EncodeCodePage gives up on `utf8`: the bytes of the first character the code page has
// no byte for, and its code point, or the first byte that is not UTF-8 (`NotUtf8`). Nothing
// when it does not.
struct EncodeFault {
  std::size_t Offset = 0;
  std::size_t Length = 1;
  bool NotUtf8 = false;
  char32_t CodePoint = 0;
};
std::optional<EncodeFault> FirstEncodeFault(const std::string& utf8);

// Up to the first zero byte, as every text of a header is shown.
std::string CutAtZero(const std::string& bytes);

// One byte to its Unicode code point, and back (nothing when there is no byte for it).
char32_t CodePointOfByte(unsigned char byte);
std::optional<unsigned char> ByteOfCodePoint(char32_t codePoint);

// The code point of the UTF-8 sequence at `index`, which is moved past it; nothing, and
// `index` left, for a byte that starts no well-formed sequence.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& index);
// `codePoint` in UTF-8, appended to `out`.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace belvane
