#include "cli/Arguments.h"

#include <algorithm>

namespace belvane::cli {
namespace {

std::vector<const CLI::App*> Subcommands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App* subcommand) {
    return !subcommand->get_disabled() && !subcommand->get_name().empty();
  });
}

const CLI::App* SubcommandNamed(const CLI::App& app, const std::string& name) {
  for (const CLI::App* subcommand : Subcommands(app))
    if (subcommand->check_name(name)) return subcommand;
  return nullptr;
}

// "--name" or "-n"; a positional's name matches no argument.
const CLI::Option* OptionNamed(const CLI::App& app, const std::string& name) {
  const bool longName = name.size() > 2 && name.rfind("--", 0) == 0;
  const bool shortName = name.size() == 2 && name[0] == '-' && name[1] != '-';
  if (!longName && !shortName) return nullptr;
  const CLI::Option* option = app.get_option_no_throw(name);
  return option != nullptr && option->nonpositional() ? option : nullptr;
}

// The parser hands such an option the next argument whatever it looks like, when its value
// was not given with "=".
bool TakesNextArgument(const CLI::Option& option) {
  return std::min(option.get_type_size_min(), option.get_items_expected_min()) > 0;
}

}  // namespace

std::vector<std::string> ParserArguments(const CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // Whose options an argument may name: the program's until a subcommand is named.
  const CLI::App* scope = &app;
  bool valueNext = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool optionPosition = !valueNext && !optionsEnded;
    valueNext = false;
    if (!optionPosition) {
      arguments.push_back(argument);
      continue;
    }
    if (argument == "--") optionsEnded = true;
    if (scope == &app) {
      if (const CLI::App* subcommand = SubcommandNamed(app, argument)) scope = subcommand;
    }
    const std::size_t equals = argument.find('=');
    const CLI::Option* option = OptionNamed(*scope, argument.substr(0, equals));
    if (option != nullptr && equals + 1 == argument.size() && TakesNextArgument(*option)) {
      arguments.push_back(argument.substr(0, equals));
      arguments.emplace_back();
      continue;
    }
    arguments.push_back(argument);
    valueNext = option != nullptr && equals == std::string::npos && TakesNextArgument(*option);
  }
  std::reverse(arguments.begin(), arguments.end());
  return arguments;
}

std::optional<std::string> UnknownSubcommand(const CLI::App& app) {
  if (!app.get_subcommands().empty()) return std::nullopt;
  for (const std::string& argument : app.remaining()) {
    if (argument.rfind('-', 0) == 0) continue;
    if (SubcommandNamed(app, argument) != nullptr) return std::nullopt;
    return argument;
  }
  return std::nullopt;
}

std::string SubcommandList(const CLI::App& app) {
  std::string list;
  for (const CLI::App* subcommand : Subcommands(app)) {
    if (!list.empty()) list += ", ";
    list += subcommand->get_name();
  }
  return list;
}

}  // namespace belvane::cli
