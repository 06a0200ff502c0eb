#pragma once
// `belvane-cli write [OPTIONS] FILE...`: the window's Write, with the tags given as options or
// read out of each file's name; `--dry-run` prints what each file would get instead.
#include <CLI/CLI.hpp>

namespace belvane::cli {

// Registers the subcommand; when it runs, it sets `exitCode` to 0 (every file written or
// unchanged), 1 (any refused or failed), 2 (a usage error: nothing written) or 130 (stopped
// by Ctrl+C).
void AddWriteCommand(CLI::App& app, int& exitCode);

}  // namespace belvane::cli
