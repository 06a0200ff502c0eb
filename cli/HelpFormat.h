#pragma once
// How --help prints an option: its names, its value's own metavariable after an '=' as the
// option is given (--drop=KEY, --wait=SECONDS), and its one line of help beside them. The
// parser's run-together placeholders ("FILE TEXT ...", "Needs: --files-from") are left out;
// the help of each option says what it needs.
#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace belvane::cli {

class HelpFormatter final : public CLI::Formatter {
 public:
  HelpFormatter();
  std::string make_option(const CLI::Option* option, bool positional) const override;
  std::string make_option_name(const CLI::Option* option, bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
};

// "LEAD item, item, ..." broken into lines of at most a terminal's 80 columns, the lines
// after the first indented: a footer listing keys.
std::string ListedForHelp(std::string_view lead, const std::vector<std::string_view>& items);

}  // namespace belvane::cli
