#include "vqf/Template.h"

#include "io/Paths.h"

namespace belvane {
namespace {

constexpr std::string_view kOpen = "%{";
constexpr char kClose = '}';
constexpr std::string_view kModifierMarks = ":|/";

// The character an escape stands for; nothing for a backslash that starts none.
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

// A placeholder's inside: the key up to the first mark, then one modifier per ':' or '|', a
// '/' belonging to the modifier it is in (%{title/FROM/TO} is one).
Placeholder PlaceholderOf(std::string_view inside) {
  Placeholder placeholder;
  const std::size_t firstMark = inside.find_first_of(kModifierMarks);
  placeholder.Key = inside.substr(0, firstMark);
  for (std::size_t at = firstMark; at != std::string_view::npos;) {
    const std::size_t next = inside.find_first_of(":|", at + 1);
    placeholder.Modifiers.push_back(
        {inside[at],
         std::string(inside.substr(at + 1, next == std::string_view::npos ? next : next - at - 1))});
    at = next;
  }
  return placeholder;
}

}  // namespace

std::string Placeholder::Written() const {
  std::string written(kOpen);
  written += Key;
  for (const TemplateModifier& modifier : Modifiers) {
    written += modifier.Mark;
    written += modifier.Text;
  }
  written += kClose;
  return written;
}

Template ReadTemplate(std::string_view text, const TemplateKeys& keys) {
  Template read;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    std::string& literal = read.Literals.back();
    if (c == '\\' && Escaped(next)) {
      literal += *Escaped(next);
      ++at;
    } else if (c == '%' && next == '%') {
      literal += '%';
      ++at;
    } else if (text.substr(at, kOpen.size()) == kOpen) {
      const std::size_t close = text.find(kClose, at + kOpen.size());
      if (close == std::string_view::npos) throw TemplateError(messages::kPlaceholderNotClosed);
      Placeholder placeholder = PlaceholderOf(text.substr(at + kOpen.size(), close - at - kOpen.size()));
      const std::string written = ShownPath(placeholder.Written());
      if (!placeholder.Modifiers.empty()) throw TemplateError(written + messages::kModifierReserved);
      const std::optional<std::size_t> index = keys.IndexOf(placeholder.Key);
      if (!index) throw TemplateError(written + messages::kNamesNoKey + keys.Listed());
      placeholder.Index = *index;
      read.Placeholders.push_back(std::move(placeholder));
      read.Literals.emplace_back();
      at = close;
    } else {
      literal += c;
    }
  }
  return read;
}

void FillTemplate(const Template& filled, Replacer& replacer, std::string& out) {
  out.clear();
  out += filled.Literals.front();
  for (std::size_t i = 0; i < filled.Placeholders.size(); ++i) {
    replacer.Append(filled.Placeholders[i].Index, out);
    out += filled.Literals[i + 1];
  }
}

}  // namespace belvane
