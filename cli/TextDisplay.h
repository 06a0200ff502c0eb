#pragma once
// How `show` puts tag bytes on a terminal: as the window shows them, but with control
// characters spelled out so a hostile tag cannot drive the terminal.
#include <cstddef>
#include <string>
#include <vector>

namespace belvane::cli {

inline constexpr std::size_t kLabelWidth = 20;

// Cut at the first zero byte, decoded from the code page, controls as \xNN.
std::string ShownText(const std::string& bytes);
// The same, split into lines at CR LF, lone CR and lone LF, as the comment memo shows them.
std::vector<std::string> ShownLines(const std::string& bytes);
// Decoded from the code page, controls (zero bytes included) as \xNN, nothing cut: what a
// change would write, on one line. A path is shown as io/Paths.h's ShownPath shows it.
std::string ShownWhole(const std::string& bytes);

}  // namespace belvane::cli
