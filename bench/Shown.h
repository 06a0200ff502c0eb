#pragma once
// A folder of files and what `belvane-cli show --json` printed for them, kept for the C
// limit (show_limit), which prints those same bytes.
#include <string>
#include <vector>

namespace belvane::bench {

struct Shown {
  std::string folder;
  std::vector<std::string> names;
  std::vector<std::string> show;  // the arguments that showed them
  std::string printed;            // the file holding what they printed
};

// Shows `names` in `folder` with `cli` once and saves what it printed at `printed`.
Shown ShowOnce(const std::string& cli, const std::string& folder, std::vector<std::string> names,
               const std::string& printed);

// show_limit's arguments for the same files.
std::vector<std::string> LimitArguments(const Shown& shown);

}  // namespace belvane::bench
