#include "cli/Arguments.h"

#include <algorithm>

namespace belvane::cli {

std::vector<std::string> ParserArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") optionsEnded = true;
    const bool emptyValue = !optionsEnded && argument.size() > 3 && argument.rfind("--", 0) == 0 &&
                            argument.back() == '=' && argument.find('=') == argument.size() - 1;
    if (emptyValue) {
      arguments.push_back(argument.substr(0, argument.size() - 1));
      arguments.emplace_back();
    } else {
      arguments.push_back(argument);
    }
  }
  std::reverse(arguments.begin(), arguments.end());
  return arguments;
}

}  // namespace belvane::cli
