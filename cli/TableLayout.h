#pragma once
// show --table's columns: each as wide as its widest cell, two spaces between; on a terminal
// narrower than that, the widest columns are narrowed until the table fits, and a cell cut
// ends in "…". Widths are counted as a terminal shows the characters: most take one column,
// East Asian wide ones and most emoji two, combining marks none.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace belvane::cli {

// The columns `text` (UTF-8, its controls spelled out) takes on a terminal.
std::size_t DisplayWidth(std::string_view text);

// The width of each column of `rows`, the header row among them; within `room` terminal
// columns where given, no column narrower than a few columns or its widest cell.
std::vector<std::size_t> ColumnWidths(const std::vector<std::vector<std::string>>& rows,
                                      std::optional<std::size_t> room);

// The row as a line: each cell cut to its width and padded to it, no spaces at the end, then a
// line break.
void AppendTableRow(std::string& out, const std::vector<std::string>& cells,
                    const std::vector<std::size_t>& widths);

}  // namespace belvane::cli
