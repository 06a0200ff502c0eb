#include "cli/TableLayout.h"

#include <algorithm>
#include <numeric>

#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

constexpr std::size_t kGap = 2;
// A column is narrowed no further than this, so each keeps a word's start.
constexpr std::size_t kNarrowest = 6;
constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F);
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The columns of the character at `at`, which is moved past it.
std::size_t NextWidth(std::string_view text, std::size_t& at) {
  const std::optional<char32_t> c = NextCodePoint(text, at);
  if (!c) {
    ++at;
    return 1;
  }
  return IsCombining(*c) ? 0 : IsWide(*c) ? 2 : 1;
}

// `text` cut to at most `width` columns, "…" taking the last where anything was cut.
std::string_view Cut(std::string_view text, std::size_t width, bool& cut) {
  cut = DisplayWidth(text) > width;
  if (!cut) return text;
  std::size_t used = 0;
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = NextWidth(text, at);
    if (used + next + 1 > width) break;
    used += next;
    end = at;
  }
  return text.substr(0, end);
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) width += NextWidth(text, at);
  return width;
}

std::vector<std::size_t> ColumnWidths(const std::vector<std::vector<std::string>>& rows,
                                      std::optional<std::size_t> room) {
  std::vector<std::size_t> widths;
  for (const std::vector<std::string>& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
  }
  if (!room || widths.empty()) return widths;
  const std::size_t gaps = kGap * (widths.size() - 1);
  std::size_t total = std::accumulate(widths.begin(), widths.end(), gaps);
  while (total > *room) {
    // The widest column, the last of those as wide, gives up a column.
    const auto widest = std::max_element(widths.rbegin(), widths.rend());
    if (*widest <= kNarrowest) break;
    --*widest;
    --total;
  }
  return widths;
}

void AppendTableRow(std::string& out, const std::vector<std::string>& cells,
                    const std::vector<std::size_t>& widths) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    bool cut = false;
    const std::string_view shown = Cut(cells[i], widths[i], cut);
    out += shown;
    if (cut) out += kEllipsis;
    if (i + 1 == cells.size()) break;
    out.append(widths[i] - DisplayWidth(shown) - (cut ? 1 : 0) + kGap, ' ');
  }
  // Empty cells at the end leave no spaces behind.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

}  // namespace belvane::cli
