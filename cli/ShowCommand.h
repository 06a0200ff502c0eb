#pragma once
// `belvane-cli show [--json] FILE...`: what the window shows for each file.
#include <CLI/CLI.hpp>

namespace belvane::cli {

// Registers the subcommand; when it runs, it sets `exitCode` to 0 (all clean) or 1 (any failed).
void AddShowCommand(CLI::App& app, int& exitCode);

}  // namespace belvane::cli
