#pragma once
// The command line as the parser takes it.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace belvane::cli {

// The arguments after the program name, last first, as CLI::App::parse wants a vector.
// "--name=" becomes "--name" and "" when --name is one of `app`'s options (or of the
// subcommand named before it) that needs a value: the parser would otherwise take the next
// argument (often a file name) as the value, where an empty text was meant. An argument in a
// value's place, as in --title "--x=", and every argument after "--" are left as they are.
std::vector<std::string> ParserArguments(const CLI::App& app, int argc, const char* const* argv);

}  // namespace belvane::cli
