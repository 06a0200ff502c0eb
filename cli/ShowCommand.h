#pragma once
// `belvane-cli show [--json|--jsonl|--csv|--format=TEMPLATE] [-r] [--files-from=LIST [-0]]
// FILE...`: what the window shows for each file, as text or as data.
#include <CLI/CLI.hpp>

namespace belvane::cli {

// Registers the subcommand; when it runs, it sets `exitCode` to 0 (all clean), 1 (any file or
// folder failed) or 2 (the list of names could not be read).
void AddShowCommand(CLI::App& app, int& exitCode);

}  // namespace belvane::cli
