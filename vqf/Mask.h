#pragma once
// Which names are VQF files: the ".vqf" ending, in the window's listing, the companion's walk
// and the name patterns alike.
#include <string>
#include <string_view>

namespace belvane {

inline constexpr std::string_view kVqfEnding = ".vqf";

// "*.vqf" with the extension in any case, as the window's file list has always matched.
constexpr bool MatchesVqfMask(std::string_view name) {
  if (name.size() < kVqfEnding.size()) return false;
  const std::string_view ending = name.substr(name.size() - kVqfEnding.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = ending[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kVqfEnding[i]) return false;
  }
  return true;
}

// The name of `path` without its folder and without its ".vqf" ending.
std::string StemOf(const std::string& path);
// The ".vqf" ending of `path`'s name as it is spelled there; ".vqf" for a name without one.
std::string VqfEndingOf(const std::string& path);

}  // namespace belvane
