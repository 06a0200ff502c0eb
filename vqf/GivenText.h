#pragma once
// Texts given as UTF-8 (the companion's options, apply's JSON, a file's name read through a
// name pattern) turned into the bytes a tag stores. (The window's fields, ui/TagText.h, go
// through Qt.)
#include <optional>
#include <string>

#include "vqf/TagTable.h"

namespace belvane {

// `utf8` in the tags' code page; nothing when it cannot be, with `refusal` saying why and
// naming the character at fault:
// `the text has a character that Windows-1252 cannot hold: "日" (U+65E5)`.
std::optional<std::string> ToCodePage(const std::string& utf8, std::string& refusal);
// The same, the text itself handed back where it needs no change, so a long one is held once.
std::optional<std::string> ToCodePage(std::string&& utf8, std::string& refusal);

// As ToCodePage, a comment's line breaks (LF, CR LF or a lone CR) first made CR LF, as the
// window's memo stores them.
std::optional<std::string> StoredText(TagIndex tag, const std::string& utf8, std::string& refusal);

}  // namespace belvane
