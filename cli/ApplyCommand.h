#pragma once
// `belvane-cli apply [--dry-run] [JSON-FILE | -]`: each file's tags made equal to its object in
// the JSON that `show --json` prints, so a folder can be read out, edited and written back.
#include <CLI/CLI.hpp>

namespace belvane::cli {

// Registers the subcommand; when it runs, it sets `exitCode` to 0 (every file written or
// unchanged), 1 (any refused or failed) or 2 (the input refused: nothing written).
void AddApplyCommand(CLI::App& app, int& exitCode);

}  // namespace belvane::cli
