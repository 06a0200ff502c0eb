#pragma once
// The one template language of Belvane: show's --format, write's --expand and --from-name
// and rename's --to (and the window's names from tags and tags from names) all read it here.
// A template is literal text with placeholders, %{key}; %% is a literal %, and \t, \n and a
// doubled backslash a tab, a line break and a backslash. Each use gives the keys it knows
// (TemplateKeys) and what a placeholder becomes (Replacer); the language and its messages are
// the same for all.
//
// A placeholder may format its value, each modifier in turn, left to right: %{track:02} pads
// a leading number with zeros to two digits, %{title:upper}, :lower and :title change its
// case, %{title/FROM/TO} replaces every FROM with TO, and %{track|00} stands for an empty
// value. FROM runs to the next '/'; TO and a fallback run to the next ':', '|' or '/' (which
// starts another modifier) or the closing brace. Within a placeholder a backslash before '/',
// ':', '|', '}' or a backslash stands for that character, and \t and \n for a tab and a line
// break.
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
// After "%{KEY:MODIFIER}: " and the modifier.
inline constexpr const char* kNotAModifier =
    " is no modifier; a placeholder takes :0N (zero padding to N digits), :upper, :lower, :title, "
    "|FALLBACK and /FROM/TO";
// After "%{KEY/FROM}: ".
inline constexpr const char* kReplaceWithoutTo = "/FROM needs a / and TO after it";
// After "%{KEY//TO}: ".
inline constexpr const char* kReplaceNothing = "an empty FROM replaces nothing";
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

// One step of formatting a placeholder's value.
struct TemplateModifier {
  enum class Kind { ZeroPad, Upper, Lower, Title, Fallback, Replace };
  Kind What = Kind::ZeroPad;
  std::size_t Width = 0;  // ZeroPad
  std::string Text;       // a fallback's text, a replacement's FROM
  std::string With;       // a replacement's TO
};

struct Placeholder {
  std::string Key;
  std::size_t Index = 0;
  std::vector<TemplateModifier> Modifiers;
  // As written, for a message: "%{track:02}".
  std::string Text;

  std::string Written() const { return Text; }
  // Whether an empty value gives way to a text of the user's (%{track|00}).
  bool HasFallback() const;
};

struct Template {
  // One more than the placeholders: the text before each, and after the last, escapes read.
  std::vector<std::string> Literals{std::string()};
  std::vector<Placeholder> Placeholders;
};

// Reads `text` against the keys of its use; raises TemplateError for a placeholder that is not
// closed, names no key of `keys` or has a modifier that is none of the above.
Template ReadTemplate(std::string_view text, const TemplateKeys& keys);

// What each placeholder becomes in one use.
class Replacer {
 public:
  virtual ~Replacer() = default;
  // Appends the value of the key at `index` to `out`, as formatting starts from it.
  virtual void Append(std::size_t index, std::string& out) = 0;
  // Appends `value`, formatted, as this use puts a value in place of a placeholder (with its
  // controls spelled out for a terminal, kept out of a name's folder): as it is by default.
  virtual void Place(std::string_view value, std::string& out) { out += value; }
};

// `value` formatted by `modifiers`, in their order.
void Format(std::string& value, const std::vector<TemplateModifier>& modifiers);

// `out` emptied, then the template with each placeholder replaced.
void FillTemplate(const Template& filled, Replacer& replacer, std::string& out);

}  // namespace belvane
