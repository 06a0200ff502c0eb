#pragma once
// Texts given to the companion, on the command line, in apply's JSON or in a file's name,
// turned into the bytes a tag stores.
#include <optional>
#include <string>

namespace belvane::cli {

// `utf8` in the tags' code page; nothing when it cannot be, with `refusal` saying why and
// naming the character at fault:
// `the text has a character that Windows-1252 cannot hold: "日" (U+65E5)`.
std::optional<std::string> ToCodePage(const std::string& utf8, std::string& refusal);

}  // namespace belvane::cli
