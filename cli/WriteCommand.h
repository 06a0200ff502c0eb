#pragma once
// `belvane-cli write [OPTIONS] FILE...`: the window's Write, with the tags given as options;
// `--dry-run` prints what each file would get instead.
#include <CLI/CLI.hpp>

namespace belvane::cli {

// Registers the subcommand; when it runs, it sets `exitCode` to 0 (every file written),
// 1 (any failed) or 2 (a text the code page cannot hold: nothing written).
void AddWriteCommand(CLI::App& app, int& exitCode);

}  // namespace belvane::cli
