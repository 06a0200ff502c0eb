/*
 * Builds the text of --help: CLI11 calls the overrides, and make_option joins name, metavariable
 * and description into one padded line. ListedForHelp wraps a list separately, breaking only
 * between items.
 */
#include "cli/HelpFormat.h"

#include "cli/Arguments.h"

namespace belvane::cli {
namespace {

// Where the help of an option begins; a longer name is followed by two spaces instead.
constexpr std::size_t kHelpColumn = 28;
constexpr std::size_t kLineWidth = 80;
constexpr std::string_view kIndent = "  ";

}  // namespace

HelpFormatter::HelpFormatter() { column_width(kHelpColumn); }

std::string HelpFormatter::make_option(const CLI::Option* option, bool positional) const {
  std::string line(kIndent);
  line += make_option_name(option, positional);
  if (positional && option->get_expected_max() >= CLI::detail::expected_max_vector_size) line += "...";
  line += make_option_opts(option);
  // The two spaces of kIndent also serve as the smallest gap. "  --jobs=N" is 10 characters, so 18
  // spaces bring the help to column 28; at 27 characters the gap no longer fits, and two spaces
  // put it at 29.
  line.append(line.size() + kIndent.size() <= kHelpColumn ? kHelpColumn - line.size() : kIndent.size(), ' ');
  line += make_option_desc(option);
  line += '\n';
  return line;
}

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
  if (positional) return option->get_name(true, false);
  std::string names;
  for (const std::string& name : option->get_snames()) names += (names.empty() ? "-" : ", -") + name;
  for (const std::string& name : option->get_lnames()) names += (names.empty() ? "--" : ", --") + name;
  return names;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  // A flag takes no value, so it gets no "=".
  if (option->get_positional() || !TakesValue(*option)) return {};
  return "=" + option->get_type_name();
}

std::string ListedForHelp(std::string_view lead, const std::vector<std::string_view>& items) {
  std::string text(lead);
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = std::string(items[i]) + (i + 1 < items.size() ? "," : "");
    // The 1 is the space before the item, and the item's comma counts too. An item wider than a
    // line is never split.
    if (text.size() - lineStart + 1 + item.size() > kLineWidth) {
      text += '\n';
      // Taken before the indent goes in, so the indent counts towards the width.
      lineStart = text.size();
      text += kIndent;
    } else {
      text += ' ';
    }
    text += item;
  }
  return text;
}

}  // namespace belvane::cli
