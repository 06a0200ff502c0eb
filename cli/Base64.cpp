/*
 * Converts between bytes and Base64 text. Encoding appends to the caller's string through the
 * header's template; decoding works in groups of four and gives up at the first character out of
 * place, while empty text gives empty bytes.
 */
#include "cli/Base64.h"

namespace belvane::cli {

void AppendBase64(std::string& out, std::string_view bytes) {
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  EncodeBase64(bytes, [&out](char c) { out += c; });
}

std::optional<std::string> FromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool lastGroup = at + 4 == text.size();
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[at + i];
      // "=" counts only in the last two places of the final group: "QQ==" yields one byte, while
      // "QQ=Q" passes here at its "=" and is refused at the Q after it.
      if (c == '=' && lastGroup && i >= 2 && (padding > 0 || i == 2 || text[at + 3] == '=')) {
        ++padding;
        // Keeps the real bits at the top, so the shifts below fit padded groups too.
        group <<= 6;
        continue;
      }
      const std::size_t value = kBase64Alphabet.find(c);
      if (value == std::string_view::npos || padding > 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    bytes += static_cast<char>(group >> 16);
    if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(group & 0xFF);
  }
  return bytes;
}

}  // namespace belvane::cli
