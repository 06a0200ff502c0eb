#pragma once
// The one template language of Belvane: show's --format, write's --from-name and rename's --to
// (and the window's names from tags and tags from names) all read it here. A template is
// literal text with placeholders, %{key}; %% is a literal %, and \t, \n and \\ a tab, a line
// break and a backslash. Each use gives the keys it knows (TemplateKeys) and what a
// placeholder becomes (Replacer); the language and its messages are the same for all.
//
// A placeholder is read as its key and, after the first ':', '|' or '/' within its braces,
// modifiers that will say how its value is formatted (%{track:02}, %{track|00},
// %{title/FROM/TO}). Those marks are reserved: a template with a modifier is refused until
// modifiers exist, so adding one is a change to this file and its uses alone.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/IoError.h"

namespace belvane {

// A template that cannot be read: what() says why, naming the placeholder at fault.
class TemplateError : public Error {
 public:
  using Error::Error;
};

namespace messages {
inline constexpr const char* kPlaceholderNotClosed = "a %{ is not closed with }";
// After "%{KEY}", before the use's list of keys.
inline constexpr const char* kNamesNoKey = " names no key; the keys are ";
// After "%{KEY:MODIFIER}".
inline constexpr const char* kModifierReserved =
    " formats its value, which this version cannot do yet; ':', '|' and '/' are kept for that "
    "in a placeholder";
}  // namespace messages

// The keys one use of the language knows.
class TemplateKeys {
 public:
  virtual ~TemplateKeys() = default;
  // The key's index, as the Replacer of that use takes it; nothing when it is none of them.
  virtual std::optional<std::size_t> IndexOf(std::string_view key) const = 0;
  // Every key, as a message lists them: "title, author, ...".
  virtual std::string Listed() const = 0;
};

// A mark and what follows it up to the next mark or the closing brace.
struct TemplateModifier {
  char Mark = ':';
  std::string Text;
};

struct Placeholder {
  std::string Key;  // as written
  std::size_t Index = 0;
  std::vector<TemplateModifier> Modifiers;
  // The placeholder as written, for a message: "%{track:02}".
  std::string Written() const;
};

struct Template {
  // One more than the placeholders: the text before each, and after the last, escapes read.
  std::vector<std::string> Literals{std::string()};
  std::vector<Placeholder> Placeholders;
};

// Reads `text` against the keys of its use; raises TemplateError for a placeholder that is not
// closed, names no key of `keys` or has a modifier.
Template ReadTemplate(std::string_view text, const TemplateKeys& keys);

// What each placeholder becomes in one use.
class Replacer {
 public:
  virtual ~Replacer() = default;
  // Appends the text of the key at `index` to `out`.
  virtual void Append(std::size_t index, std::string& out) = 0;
};

// `out` emptied, then the template with each placeholder replaced.
void FillTemplate(const Template& filled, Replacer& replacer, std::string& out);

}  // namespace belvane
