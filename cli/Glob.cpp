#include "cli/Glob.h"

#include <optional>

#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

// One character at `at`: its code point, or past every code point for a byte that starts no
// UTF-8 sequence, so such a byte matches itself alone.
struct Character {
  char32_t Value = 0;
  std::size_t Length = 1;
};

Character CharacterAt(std::string_view text, std::size_t at) {
  std::size_t next = at;
  if (const std::optional<char32_t> value = NextCodePoint(text, next)) return {*value, next - at};
  return {char32_t{0x110000} + static_cast<unsigned char>(text[at]), 1};
}

// The set at `open` ('[' there), tried against `c`; the glob's position after it, or nothing
// when no ']' closes it, and the '[' is then a character of its own.
std::optional<std::size_t> MatchSet(std::string_view glob, std::size_t open, char32_t c, bool& matched) {
  std::size_t at = open + 1;
  const bool negated = at < glob.size() && (glob[at] == '!' || glob[at] == '^');
  if (negated) ++at;
  bool found = false;
  for (bool first = true; at < glob.size(); first = false) {
    if (glob[at] == ']' && !first) {
      matched = found != negated;
      return at + 1;
    }
    if (glob[at] == '\\' && at + 1 < glob.size()) ++at;
    const Character low = CharacterAt(glob, at);
    at += low.Length;
    Character high = low;
    if (at + 1 < glob.size() && glob[at] == '-' && glob[at + 1] != ']') {
      high = CharacterAt(glob, at + 1);
      at += 1 + high.Length;
    }
    found = found || (c >= low.Value && c <= high.Value);
  }
  return std::nullopt;
}

// Whether the glob's one element at `g` (no '*') matches the text's character at `t`; moves
// both past them when it does.
bool MatchOne(std::string_view glob, std::size_t& g, std::string_view text, std::size_t& t) {
  const Character c = CharacterAt(text, t);
  std::size_t after = 0;
  bool matched = false;
  if (glob[g] == '?') {
    after = g + 1;
    matched = true;
  } else if (const auto set = glob[g] == '[' ? MatchSet(glob, g, c.Value, matched) : std::nullopt) {
    after = *set;
  } else {
    const std::size_t at = glob[g] == '\\' && g + 1 < glob.size() ? g + 1 : g;
    const Character wanted = CharacterAt(glob, at);
    after = at + wanted.Length;
    matched = wanted.Value == c.Value;
  }
  if (!matched) return false;
  g = after;
  t += c.Length;
  return true;
}

}  // namespace

// Each '*' first takes nothing, and one character more each time what follows fails; only the
// last '*' met needs trying again, so a glob costs its length times the text's at most.
bool GlobMatches(std::string_view glob, std::string_view text) {
  std::size_t g = 0;
  std::size_t t = 0;
  std::optional<std::size_t> starGlob;
  std::size_t starText = 0;
  while (t < text.size()) {
    if (g < glob.size() && glob[g] == '*') {
      starGlob = ++g;
      starText = t;
      continue;
    }
    if (g < glob.size() && MatchOne(glob, g, text, t)) continue;
    if (!starGlob) return false;
    g = *starGlob;
    starText += CharacterAt(text, starText).Length;
    t = starText;
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

}  // namespace belvane::cli
