#pragma once
// JSON text for show's output, written key by key: a document of ten thousand files spends
// most of its time in building and dumping library objects otherwise.
#include <string>
#include <string_view>

namespace belvane::cli {

// Appends `utf8` (valid UTF-8) as a JSON string, escaped as the JSON library escapes it.
void AppendJsonString(std::string& out, std::string_view utf8);

// Appends any bytes as a JSON string; sequences that are not UTF-8 become U+FFFD.
void AppendJsonBytes(std::string& out, const std::string& bytes);

// The text AppendJsonBytes gives for `bytes`, unquoted and unescaped.
std::string LossyText(const std::string& bytes);

// Appends bytes of the tags' code page as a JSON string, decoded and escaped in one pass, as
// AppendJsonString would append their decoded text.
void AppendJsonCodePage(std::string& out, std::string_view bytes);

// Appends `bytes` in Base64 (RFC 4648's alphabet, "=" padding).
void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace belvane::cli
