#pragma once
// How `show` puts tag bytes on a terminal: as the window shows them, but with control
// characters spelled out so a hostile tag cannot drive the terminal.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Output.h"

namespace belvane::cli {

inline constexpr std::size_t kLabelWidth = 20;

// Cut at the first zero byte, decoded from the code page, controls as \xNN.
std::string ShownText(const std::string& bytes);
// The same, split into lines at CR LF, lone CR and lone LF, as the comment memo shows them.
std::vector<std::string> ShownLines(const std::string& bytes);
// Decoded from the code page, controls (zero bytes included) as \xNN, nothing cut: what a
// change would write, on one line. A path is shown as io/Paths.h's ShownPath shows it.
std::string ShownWhole(std::string_view bytes);

// Whether ShownWhole shows `a` and `b` alike, found without making either.
bool ShownAlike(std::string_view a, std::string_view b);
// `bytes` decoded and spelled as ShownWhole spells them, onto `out` a slice at a time, so a
// tag of any length costs a slice's room to show.
void WriteShown(Output& out, std::string_view bytes);
// The lines ShownLines gives, each handed to `line` as the bytes it is made of.
template <class Line>
void ForEachLine(std::string_view bytes, Line line);

template <class Line>
void ForEachLine(std::string_view bytes, Line line) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.empty()) return;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find_first_of("\r\n", start)) != std::string_view::npos;) {
    line(bytes.substr(start, end - start));
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  line(bytes.substr(start));
}

}  // namespace belvane::cli
