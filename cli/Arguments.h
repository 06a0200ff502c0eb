#pragma once
// The command line as the parser takes it, and every fault of it found first and said in the
// companion's own words, naming the argument as the user wrote it: the parser's own texts
// never reach the user.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace belvane::cli {

// The exit status of a command line refused before any file was written.
inline constexpr int kUsageError = 2;

// What is wrong with a command line: the argument as given (empty when none is to blame)
// and why.
struct UsageProblem {
  std::string Subject;
  std::string Message;
};

struct ParserInput {
  // The arguments after the program name, last first, as CLI::App::parse wants a vector.
  // "--name=" becomes "--name" and "" when --name needs a value: the parser would otherwise
  // take the next argument (often a file name) as the value, where an empty text was meant.
  // An argument in a value's place, as in --title "--x=", and every argument after "--" are
  // left as they are.
  std::vector<std::string> Arguments;
  // The first fault, when there is one: an unknown subcommand or option, an option without
  // its value or with a value it does not take, more arguments than the subcommand takes, or
  // no subcommand at all.
  std::optional<UsageProblem> Problem;
};

ParserInput ParserArguments(const CLI::App& app, int argc, const char* const* argv);

// Says `problem` on standard error and returns kUsageError.
int RefuseUsage(const UsageProblem& problem);

// The names of `app`'s subcommands, in the order they were added, joined by ", ".
std::string SubcommandList(const CLI::App& app);

// Whether `option` takes a value. The parser hands such an option the next argument whatever it
// looks like, when its value was not given with "=".
bool TakesValue(const CLI::Option& option);

// The subcommand of `app` called `name`, if any.
const CLI::App* SubcommandNamed(const CLI::App& app, const std::string& name);

}  // namespace belvane::cli
