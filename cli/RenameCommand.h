#pragma once
// `belvane-cli rename --to=PATTERN FILE...`: gives each file a name made of its tags, in its
// own folder, never in another file's place.
#include <CLI/CLI.hpp>

namespace belvane::cli {

// Registers the subcommand; when it runs, it sets `exitCode` to 0 (every file renamed or
// named so already), 1 (any refused or failed), 2 (a usage error) or 130 (Ctrl+C).
void AddRenameCommand(CLI::App& app, int& exitCode);

}  // namespace belvane::cli
