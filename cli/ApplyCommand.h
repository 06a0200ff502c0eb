#pragma once
// `belvane-cli apply [--dry-run] [JSON-FILE | -]`: gives each file the tags of its object in
// JSON shaped as show --json and --jsonl print it.
#include <CLI/CLI.hpp>

namespace belvane::cli {

// Registers the subcommand; when it runs, it sets `exitCode` to 0 (every file written or
// unchanged), 1 (any refused or failed), 2 (the input refused: nothing written) or 130
// (stopped by Ctrl+C).
void AddApplyCommand(CLI::App& app, int& exitCode);

}  // namespace belvane::cli
