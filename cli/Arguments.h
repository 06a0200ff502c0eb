#pragma once
// The command line as the parser takes it.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace belvane::cli {

// The exit status of a command line refused before any file was written.
inline constexpr int kUsageError = 2;

// The arguments after the program name, last first, as CLI::App::parse wants a vector.
// "--name=" becomes "--name" and "" when --name is one of `app`'s options (or of the
// subcommand named before it) that needs a value: the parser would otherwise take the next
// argument (often a file name) as the value, where an empty text was meant. An argument in a
// value's place, as in --title "--x=", and every argument after "--" are left as they are.
std::vector<std::string> ParserArguments(const CLI::App& app, int argc, const char* const* argv);

// After a failed parse: the first plain argument when it stood where a subcommand was wanted
// and names none of `app`'s. Nothing when a subcommand was found, or none was named.
std::optional<std::string> UnknownSubcommand(const CLI::App& app);

// The names of `app`'s subcommands, in the order they were added, joined by ", ".
std::string SubcommandList(const CLI::App& app);

}  // namespace belvane::cli
