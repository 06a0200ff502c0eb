// belvane-cli: the window's inspection and batch write, without a window.
#include <CLI/CLI.hpp>

#include "BelvaneVersion.h"
#include "cli/Arguments.h"
#include "cli/ApplyCommand.h"
#include "cli/ShowCommand.h"
#include "cli/WriteCommand.h"

namespace {

constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Shows and writes the tags of VQF audio files.", "belvane-cli"};
  app.set_version_flag("--version", "belvane-cli " BELVANE_VERSION);
  app.require_subcommand(1);
  int exitCode = 0;

  belvane::cli::AddShowCommand(app, exitCode);
  belvane::cli::AddWriteCommand(app, exitCode);
  belvane::cli::AddApplyCommand(app, exitCode);

  try {
    app.parse(belvane::cli::ParserArguments(argc, argv));
  } catch (const CLI::ParseError& error) {
    const int shown = app.exit(error);
    return shown == 0 ? 0 : kUsageError;
  }
  return exitCode;
}
