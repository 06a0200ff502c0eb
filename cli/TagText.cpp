/*
 * Turns UTF-8 text into the bytes a tag stores, or into a sentence saying why it cannot. ASCII
 * text passes through unchanged, other text goes to the encoder, and the place of the fault is
 * looked up only after the encoder has given nothing.
 */
#include "cli/TagText.h"

#include <algorithm>
#include <cstdio>

#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

// The code point of one well-formed UTF-8 character.
char32_t CodePointOf(const std::string& character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  // The lead byte gives its low bits and each later byte six more. For "日", E6 97 A5: 0xE6 & 0x0F
  // is 6, then 0x197, then 0x65E5.
  char32_t codePoint = character.size() == 1   ? lead
                       : character.size() == 2 ? lead & 0x1F
                       : character.size() == 3 ? lead & 0x0F
                                               : lead & 0x07;
  for (std::size_t i = 1; i < character.size(); ++i)
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
  return codePoint;
}

std::string Refusal(const std::string& utf8, const EncodeFault& fault) {
  char text[32];
  // Malformed bytes have no code point to name, so the single byte at the fault is shown in hex
  // instead.
  if (fault.notUtf8) {
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned char>(utf8[fault.offset]));
    return std::string("the text is not valid UTF-8 at its byte ") + text;
  }
  const std::string character = utf8.substr(fault.offset, fault.length);
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(CodePointOf(character)));
  return "the text has a character that Windows-1252 cannot hold: \"" + character + "\" (" + text + ")";
}

}  // namespace

std::optional<std::string> ToCodePage(const std::string& utf8, std::string& refusal) {
  // Most texts are ASCII, which the code page holds as it stands.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return utf8;
  std::optional<std::string> bytes = EncodeCodePage(utf8);
  if (bytes) return bytes;
  const std::optional<EncodeFault> fault = FirstEncodeFault(utf8);
  // `refusal` is set on this path alone; a caller reads it only when nothing is returned.
  refusal = fault ? Refusal(utf8, *fault) : "the text has a character that Windows-1252 cannot hold";
  return std::nullopt;
}

}  // namespace belvane::cli
