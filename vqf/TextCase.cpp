/*
 * Changes the case of UTF-8 text one code point at a time. The three public functions share one
 * loop, which looks up each character's counterpart and tracks whether it is inside a word.
 * Characters without a counterpart and undecodable bytes are copied through.
 */
#include "vqf/TextCase.h"

#include <optional>
#include <utility>

#include "vqf/CodePage.h"

namespace belvane {
namespace {

// The pairs of small and capital letters outside ASCII's and Latin-1's runs.
constexpr std::pair<char32_t, char32_t> kOtherPairs[] = {
    {0x00FF, 0x0178}, {0x0161, 0x0160}, {0x0153, 0x0152}, {0x017E, 0x017D}};

std::optional<char32_t> CapitalOf(char32_t small) {
  if (small >= 'a' && small <= 'z') return small - 0x20;
  // Skips the division sign 0xF7, which sits 0x20 above the multiplication sign 0xD7; é (0xE9)
  // gives É (0xC9).
  if (small >= 0xE0 && small <= 0xFE && small != 0xF7) return small - 0x20;
  for (const auto& [lower, upper] : kOtherPairs)
    if (small == lower) return upper;
  return std::nullopt;
}

std::optional<char32_t> SmallOf(char32_t capital) {
  if (capital >= 'A' && capital <= 'Z') return capital + 0x20;
  if (capital >= 0xC0 && capital <= 0xDE && capital != 0xD7) return capital + 0x20;
  for (const auto& [lower, upper] : kOtherPairs)
    if (capital == upper) return lower;
  return std::nullopt;
}

// ß, µ, ª, º and ƒ are letters with no other case in the code page.
bool IsLetter(char32_t c) {
  return CapitalOf(c) || SmallOf(c) || c == 0xDF || c == 0xB5 || c == 0xAA || c == 0xBA || c == 0x192;
}

bool KeepsWordGoing(char32_t c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '\'' || c == 0x2019; }

enum class Casing { Upper, Lower, Title };

std::string Cased(std::string_view utf8, Casing casing) {
  std::string out;
  // Both letters of a pair take equally many UTF-8 bytes, so the output needs no more room than
  // this.
  out.reserve(utf8.size());
  bool inWord = false;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> c = NextCodePoint(utf8, at);
    if (!c) {
      // Needs a failed decode to leave at on the bad byte; stepping past it here keeps the loop
      // moving.
      out += utf8[at++];
      inWord = false;
      continue;
    }
    // In title case "O'NEIL 2ND" becomes "O'neil 2nd", since apostrophes and digits keep inWord
    // set.
    const bool upper = casing == Casing::Upper || (casing == Casing::Title && !inWord);
    const std::optional<char32_t> changed = upper ? CapitalOf(*c) : SmallOf(*c);
    if (changed) {
      AppendUtf8(out, *changed);
    } else {
      out.append(utf8.substr(start, at - start));
    }
    inWord = KeepsWordGoing(*c);
  }
  return out;
}

}  // namespace

std::string UpperCase(std::string_view utf8) { return Cased(utf8, Casing::Upper); }

std::string LowerCase(std::string_view utf8) { return Cased(utf8, Casing::Lower); }

std::string TitleCase(std::string_view utf8) { return Cased(utf8, Casing::Title); }

}  // namespace belvane
