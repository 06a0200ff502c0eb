#pragma once
// Which names a folder's listing takes for VQF files, in the window and the companion alike.
#include <algorithm>
#include <string_view>

namespace belvane {

// "*.vqf" with the extension in any case, as the window's file list has always matched.
inline bool MatchesVqfMask(std::string_view name) {
  constexpr std::string_view kExtension = ".vqf";
  if (name.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                    [](char wanted, char c) { return wanted == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}

}  // namespace belvane
