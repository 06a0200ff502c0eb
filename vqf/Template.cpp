/*
 * Parses a template into literals and placeholders, then fills it with values. ReadTemplate cuts
 * out each placeholder with CloseOf and hands its inside to PlaceholderOf, which turns the key
 * into an index and reads the modifiers through an InsideReader. FillTemplate asks a Replacer for
 * the value at that index, runs it through Format and sets it between the literals. CloseOf and
 * InsideReader share EscapedInPlaceholder, so they agree on which braces and marks are escaped.
 */
#include "vqf/Template.h"

#include <algorithm>
#include <charconv>

#include "io/Paths.h"
#include "vqf/TextCase.h"

namespace belvane {
namespace {

constexpr std::string_view kOpen = "%{";
constexpr char kClose = '}';
constexpr std::string_view kModifierMarks = ":|/";
// A zero padding wider than a name can be would only ever fill memory.
constexpr std::size_t kWidestPadding = 255;

// The character an escape of the literal text stands for; nothing for a backslash that
// starts none.
std::optional<char> Escaped(char after) {
  switch (after) {
    case 't':
      return '\t';
    case 'n':
      return '\n';
    case '\\':
      return '\\';
    default:
      return std::nullopt;
  }
}

// Within a placeholder, the marks and the closing brace may be escaped too.
std::optional<char> EscapedInPlaceholder(char after) {
  if (after == kClose || kModifierMarks.find(after) != std::string_view::npos) return after;
  return Escaped(after);
}

// Where the placeholder opened at `open` closes: its first '}' that no backslash escapes.
std::size_t CloseOf(std::string_view text, std::size_t open) {
  for (std::size_t at = open + kOpen.size(); at < text.size(); ++at) {
    // An escaped character is stepped over: in `%{title|a\}b}` the brace at index 10 is skipped
    // and the one at 12 closes. A backslash that starts no escape counts as an ordinary character.
    if (text[at] == '\\' && at + 1 < text.size() && EscapedInPlaceholder(text[at + 1])) {
      ++at;
    } else if (text[at] == kClose) {
      return at;
    }
  }
  return std::string_view::npos;
}

// A placeholder's inside, read up to a mark no backslash escapes.
class InsideReader {
 public:
  explicit InsideReader(std::string_view inside) : inside_(inside) {}

  bool AtEnd() const { return at_ == inside_.size(); }
  // Takes the mark Until stopped at; call it only when AtEnd() is false, as the index is not
  // checked.
  char Mark() { return inside_[at_++]; }

  // The text up to the next of `ends` (not taken) or the end, its escapes read.
  std::string Until(std::string_view ends) {
    std::string text;
    while (at_ < inside_.size() && ends.find(inside_[at_]) == std::string_view::npos) {
      const char c = inside_[at_];
      const std::optional<char> escaped =
          c == '\\' && at_ + 1 < inside_.size() ? EscapedInPlaceholder(inside_[at_ + 1]) : std::nullopt;
      text += escaped ? *escaped : c;
      at_ += escaped ? 2 : 1;
    }
    return text;
  }

 private:
  std::string_view inside_;
  std::size_t at_ = 0;
};

// A padding is a 0 followed by its width: `02` gives 2 and `0255` the widest allowed, while `0`,
// `00`, `0256` and `02x` are no format.
std::optional<TemplateModifier> FormatNamed(const std::string& name) {
  using Kind = TemplateModifier::Kind;
  if (name == "upper") return TemplateModifier{Kind::Upper, 0, {}, {}};
  if (name == "lower") return TemplateModifier{Kind::Lower, 0, {}, {}};
  if (name == "title") return TemplateModifier{Kind::Title, 0, {}, {}};
  if (name.size() < 2 || name[0] != '0') return std::nullopt;
  std::size_t width = 0;
  const char* end = name.data() + name.size();
  const auto [last, failure] = std::from_chars(name.data() + 1, end, width);
  if (failure != std::errc() || last != end || width == 0 || width > kWidestPadding) return std::nullopt;
  return TemplateModifier{Kind::ZeroPad, width, {}, {}};
}

// One modifier after its mark; raises what is wrong with it, after `written: `.
TemplateModifier ReadModifier(char mark, InsideReader& reader, const std::string& written) {
  using Kind = TemplateModifier::Kind;
  const std::string said = written + ": ";
  if (mark == '|') return {Kind::Fallback, 0, reader.Until(kModifierMarks), {}};
  if (mark == ':') {
    const std::string name = reader.Until(kModifierMarks);
    if (const auto format = FormatNamed(name)) return *format;
    throw TemplateError(said + ":" + ShownPath(name) + messages::kNotAModifier);
  }
  // FROM ends only at a slash, so it may hold `:` and `|` unescaped, whereas TO ends at any
  // unescaped mark.
  std::string from = reader.Until("/");
  if (reader.AtEnd()) throw TemplateError(said + messages::kReplaceWithoutTo);
  reader.Mark();
  // ReplaceEvery would never advance past an empty FROM.
  if (from.empty()) throw TemplateError(said + messages::kReplaceNothing);
  return {Kind::Replace, 0, std::move(from), reader.Until(kModifierMarks)};
}

// The key is resolved before the modifiers are read, so an unknown key is reported first. In
// `%{title/_/-:upper}` the key ends at the first `/`; the loop then takes a replacement of `_` by
// `-`, and upper case.
Placeholder PlaceholderOf(std::string_view inside, const TemplateKeys& keys) {
  Placeholder placeholder;
  placeholder.Text = std::string(kOpen) + std::string(inside) + kClose;
  const std::string written = ShownPath(placeholder.Text);
  InsideReader reader(inside);
  placeholder.Key = reader.Until(kModifierMarks);
  const std::optional<std::size_t> index = keys.IndexOf(placeholder.Key);
  if (!index) {
    throw TemplateError(ShownPath(std::string(kOpen) + placeholder.Key + kClose) + messages::kNamesNoKey +
                        keys.Listed());
  }
  placeholder.Index = *index;
  while (!reader.AtEnd()) {
    const char mark = reader.Mark();
    placeholder.Modifiers.push_back(ReadModifier(mark, reader, written));
  }
  return placeholder;
}

// Only digits at the very start count: with width 2, `7/12` has one and becomes `07/12`, while
// `12`, `A7` and an empty value stay as they are.
void PadWithZeros(std::string& value, std::size_t width) {
  const auto digits = static_cast<std::size_t>(
      std::find_if(value.begin(), value.end(), [](char c) { return c < '0' || c > '9'; }) - value.begin());
  if (digits > 0 && digits < width) value.insert(0, width - digits, '0');
}

// The search resumes after each match in the old value, so inserted text is not searched again:
// replacing `aa` by `a` in `aaa` gives `aa`.
void ReplaceEvery(std::string& value, const std::string& from, const std::string& with) {
  std::string replaced;
  std::size_t start = 0;
  for (std::size_t found; (found = value.find(from, start)) != std::string::npos;
       start = found + from.size()) {
    replaced.append(value, start, found - start);
    replaced += with;
  }
  // A match moves `start` by at least one, so 0 means that none was found.
  if (start == 0) return;
  replaced.append(value, start);
  value = std::move(replaced);
}

}  // namespace

bool Placeholder::HasFallback() const {
  return std::any_of(Modifiers.begin(), Modifiers.end(), [](const TemplateModifier& modifier) {
    return modifier.What == TemplateModifier::Kind::Fallback;
  });
}

Template ReadTemplate(std::string_view text, const TemplateKeys& keys) {
  Template read;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    // Taken anew each round, since a placeholder appends to `Literals` and may move its strings.
    std::string& literal = read.Literals.back();
    if (c == '\\' && Escaped(next)) {
      literal += *Escaped(next);
      ++at;
    } else if (c == '%' && next == '%') {
      // Both signs are consumed, so `%%{title}` yields the plain text `%{title}`.
      literal += '%';
      ++at;
    } else if (text.substr(at, kOpen.size()) == kOpen) {
      const std::size_t close = CloseOf(text, at);
      if (close == std::string_view::npos) throw TemplateError(messages::kPlaceholderNotClosed);
      read.Placeholders.push_back(
          PlaceholderOf(text.substr(at + kOpen.size(), close - at - kOpen.size()), keys));
      // Added even if it stays empty, as FillTemplate reads a literal after every placeholder.
      read.Literals.emplace_back();
      at = close;
    } else {
      literal += c;
    }
  }
  return read;
}

// Order matters: on an empty value `|1:02` gives `01`, but `:02|1` gives `1`, because padding
// leaves an empty value alone and the fallback is not padded afterwards.
void Format(std::string& value, const std::vector<TemplateModifier>& modifiers) {
  using Kind = TemplateModifier::Kind;
  for (const TemplateModifier& modifier : modifiers) {
    switch (modifier.What) {
      case Kind::ZeroPad:
        PadWithZeros(value, modifier.Width);
        break;
      case Kind::Upper:
        value = UpperCase(value);
        break;
      case Kind::Lower:
        value = LowerCase(value);
        break;
      case Kind::Title:
        value = TitleCase(value);
        break;
      case Kind::Fallback:
        if (value.empty()) value = modifier.Text;
        break;
      case Kind::Replace:
        ReplaceEvery(value, modifier.Text, modifier.With);
        break;
    }
  }
}

void FillTemplate(const Template& filled, Replacer& replacer, std::string& out) {
  out.clear();
  out += filled.Literals.front();
  std::string value;
  for (std::size_t i = 0; i < filled.Placeholders.size(); ++i) {
    const Placeholder& placeholder = filled.Placeholders[i];
    // Append adds to what is there, so the previous placeholder's value has to go first.
    value.clear();
    replacer.Append(placeholder.Index, value);
    Format(value, placeholder.Modifiers);
    replacer.Place(value, out);
    out += filled.Literals[i + 1];
  }
}

}  // namespace belvane
