#pragma once
// Base64 as file_base64 holds a name's exact bytes: RFC 4648's standard alphabet, with "="
// padding, written by show and read back by apply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace belvane::cli {

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Hands `put` each character of `bytes` in Base64, in order.
template <class Put>
void EncodeBase64(std::string_view bytes, Put put) {
  const auto byte = [&](std::size_t at) { return std::uint32_t{static_cast<unsigned char>(bytes[at])}; };
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
    put(kBase64Alphabet[group >> 18]);
    put(kBase64Alphabet[(group >> 12) & 0x3F]);
    put(kBase64Alphabet[(group >> 6) & 0x3F]);
    put(kBase64Alphabet[group & 0x3F]);
  }
  const std::size_t left = bytes.size() - at;
  if (left == 0) return;
  const std::uint32_t group = byte(at) << 16 | (left == 2 ? byte(at + 1) << 8 : 0);
  put(kBase64Alphabet[group >> 18]);
  put(kBase64Alphabet[(group >> 12) & 0x3F]);
  put(left == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=');
  put('=');
}

void AppendBase64(std::string& out, std::string_view bytes);

// The bytes `text` spells; nothing for anything but the alphabet with its padding.
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace belvane::cli
