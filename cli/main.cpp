// belvane-cli: the window's inspection and batch write, without a window.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>

#include "BelvaneVersion.h"
#include "cli/ApplyCommand.h"
#include "cli/Arguments.h"
#include "cli/ShowCommand.h"
#include "cli/TextDisplay.h"
#include "cli/WriteCommand.h"

int main(int argc, char** argv) {
  CLI::App app{"Shows and writes the tags of VQF audio files.", "belvane-cli"};
  app.set_version_flag("--version", "belvane-cli " BELVANE_VERSION);
  app.require_subcommand(1);
  int exitCode = 0;

  belvane::cli::AddShowCommand(app, exitCode);
  belvane::cli::AddWriteCommand(app, exitCode);
  belvane::cli::AddApplyCommand(app, exitCode);

  try {
    app.parse(belvane::cli::ParserArguments(app, argc, argv));
  } catch (const CLI::ParseError& error) {
    // For a name that is no subcommand the parser would only say that one is required, as if
    // none had been given. Help and version still come first.
    const bool required = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
    if (const auto unknown = required ? belvane::cli::UnknownSubcommand(app) : std::nullopt) {
      std::cerr << "Unknown subcommand: " << belvane::cli::ShownPath(*unknown) << "\n"
                << "The subcommands are: " << belvane::cli::SubcommandList(app) << "\n"
                << "Run with --help for more information.\n";
      return belvane::cli::kUsageError;
    }
    const int shown = app.exit(error);
    return shown == 0 ? 0 : belvane::cli::kUsageError;
  }
  return exitCode;
}
