#pragma once
// The shell's wildcards, for --if's KEY~GLOB: '*' any run of characters, '?' one character,
// [abc], [a-z] and [!a-z] (or [^a-z]) one of a set or none of it, and a backslash the next
// character itself. A character is a UTF-8 sequence, a byte that starts none being one on its
// own; nothing is special about '/' or a leading '.', and case counts.
#include <string_view>

namespace belvane::cli {

// Whether `glob` matches the whole of `text`.
bool GlobMatches(std::string_view glob, std::string_view text);

}  // namespace belvane::cli
