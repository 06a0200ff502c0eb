// belvane-cli: the window's inspection and batch write, without a window.
#include <CLI/CLI.hpp>

#include <optional>
#include <sstream>

#include "BelvaneVersion.h"
#include "cli/ApplyCommand.h"
#include "cli/Arguments.h"
#include "cli/Output.h"
#include "cli/ShowCommand.h"
#include "cli/TextDisplay.h"
#include "cli/WriteCommand.h"

namespace {

// The parser writes its help, version and complaints to streams; they are taken as text here
// and printed as everything else is.
int ShowParseError(const CLI::App& app, const CLI::ParseError& error) {
  std::ostringstream out;
  std::ostringstream err;
  const int shown = app.exit(error, out, err);
  belvane::cli::StandardOutput().Write(out.str());
  belvane::cli::WriteError(err.str());
  return shown == 0 ? 0 : belvane::cli::kUsageError;
}

int Run(CLI::App& app, int argc, char** argv, const int& exitCode) {
  try {
    app.parse(belvane::cli::ParserArguments(app, argc, argv));
  } catch (const CLI::ParseError& error) {
    // For a name that is no subcommand the parser would only say that one is required, as if
    // none had been given. Help and version still come first.
    const bool required = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
    if (const auto unknown = required ? belvane::cli::UnknownSubcommand(app) : std::nullopt) {
      belvane::cli::WriteError("Unknown subcommand: " + belvane::cli::ShownPath(*unknown) + "\n" +
                               "The subcommands are: " + belvane::cli::SubcommandList(app) + "\n" +
                               "Run with --help for more information.\n");
      return belvane::cli::kUsageError;
    }
    return ShowParseError(app, error);
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Shows and writes the tags of VQF audio files.", "belvane-cli"};
  app.set_version_flag("--version", "belvane-cli " BELVANE_VERSION);
  app.require_subcommand(1);
  int exitCode = 0;

  belvane::cli::AddShowCommand(app, exitCode);
  belvane::cli::AddWriteCommand(app, exitCode);
  belvane::cli::AddApplyCommand(app, exitCode);

  const int status = Run(app, argc, argv, exitCode);
  return belvane::cli::FinishOutput() ? status : 1;
}
