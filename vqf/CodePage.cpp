/*
 * Converts text between UTF-8 and Windows-1252 a character at a time, with a code point as the
 * step between. Decoding maps each byte to a code point and appends it as UTF-8, so no byte is
 * refused. Encoding takes a code point with NextCodePoint, looks up its byte and stops at the
 * first failure of either. FirstEncodeFault walks the text by the same two tests to tell where and
 * why encoding stopped, so a change to one loop must be made in the other.
 */
#include "vqf/CodePage.h"

#include <array>

namespace belvane {
namespace {

// 0x80 to 0x9F; every other byte is its own code point.
constexpr std::array<char32_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The lead byte's payload bits and how many continuation bytes follow; nullopt if invalid.
struct Lead {
  char32_t bits;
  int following;
  char32_t smallest;  // below this the encoding is overlong
};

// A continuation byte (0x80 to 0xBF) and 0xF8 upwards match no pattern. Leads such as 0xC0 and
// 0xF5 pass here and are refused by NextCodePoint's range checks.
std::optional<Lead> ParseLead(unsigned char byte) {
  if (byte < 0x80) return Lead{byte, 0, 0};
  if ((byte & 0xE0) == 0xC0) return Lead{char32_t{byte} & 0x1F, 1, 0x80};
  if ((byte & 0xF0) == 0xE0) return Lead{char32_t{byte} & 0x0F, 2, 0x800};
  if ((byte & 0xF8) == 0xF0) return Lead{char32_t{byte} & 0x07, 3, 0x10000};
  return std::nullopt;
}

}  // namespace

// Does not check for surrogates or values past U+10FFFF. U+20AC takes the three-byte branch and
// gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// `index` must be below the size, since the lead byte is read unchecked.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& index) {
  const auto lead = ParseLead(static_cast<unsigned char>(utf8[index]));
  if (!lead) return std::nullopt;
  const auto length = static_cast<std::size_t>(lead->following) + 1;
  // A sequence cut short by the end of the text fails here, before its missing bytes are read.
  if (utf8.size() - index < length) return std::nullopt;
  char32_t codePoint = lead->bits;
  for (int i = 1; i <= lead->following; ++i) {
    const auto byte = static_cast<unsigned char>(utf8[index + static_cast<std::size_t>(i)]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // C0 80 decodes to 0, below the 0x80 that a two-byte form must reach, so it is refused.
  if (codePoint < lead->smallest || codePoint > 0x10FFFF) return std::nullopt;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return std::nullopt;
  // Moved only once every check has passed, which is what leaves it in place on failure.
  index += length;
  return codePoint;
}

char32_t CodePointOfByte(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

// U+0080 to U+009F go through the table too: U+0081 has byte 0x81, but U+0080 has none, because
// byte 0x80 stands for U+20AC.
std::optional<unsigned char> ByteOfCodePoint(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    return static_cast<unsigned char>(codePoint);
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::string DecodeCodePage(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (const char byte : bytes) AppendUtf8(utf8, CodePointOfByte(static_cast<unsigned char>(byte)));
  return utf8;
}

std::optional<std::string> EncodeCodePage(const std::string& utf8) {
  std::string bytes;
  // Enough for any result, as each character takes at least one byte of UTF-8 and gives one byte.
  bytes.reserve(utf8.size());
  for (std::size_t index = 0; index < utf8.size();) {
    const auto codePoint = NextCodePoint(utf8, index);
    if (!codePoint) return std::nullopt;
    const auto byte = ByteOfCodePoint(*codePoint);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

bool IsUtf8(const std::string& text) {
  for (std::size_t index = 0; index < text.size();) {
    if (static_cast<unsigned char>(text[index]) < 0x80) {
      ++index;
    } else if (!NextCodePoint(text, index)) {
      return false;
    }
  }
  return true;
}

std::optional<EncodeFault> FirstEncodeFault(const std::string& utf8) {
  for (std::size_t index = 0; index < utf8.size();) {
    const std::size_t start = index;
    const auto codePoint = NextCodePoint(utf8, index);
    // A failed read leaves `index` at `start`, so the fault covers that one byte.
    if (!codePoint) return EncodeFault{start, 1, true, 0};
    if (!ByteOfCodePoint(*codePoint)) return EncodeFault{start, index - start, false, *codePoint};
  }
  return std::nullopt;
}

// With no zero byte, find gives npos and substr takes the whole text.
std::string CutAtZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace belvane
