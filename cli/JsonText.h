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

}  // namespace belvane::cli
