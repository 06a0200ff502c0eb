// belvane-cli: the window's inspection and batch write, without a window.
#include <CLI/CLI.hpp>

#include <memory>
#include <sstream>

#include "BelvaneVersion.h"
#include "cli/ApplyCommand.h"
#include "cli/Arguments.h"
#include "cli/DiskNotice.h"
#include "cli/HelpFormat.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/RenameCommand.h"
#include "cli/ShowCommand.h"
#include "cli/WriteCommand.h"
#include "cli/WritingOptions.h"
#include "io/IoError.h"

namespace {

// The parser's help and version, taken as text and printed as everything else is.
int ShowHelpOrVersion(const CLI::App& app, const CLI::ParseError& error) {
  std::ostringstream out;
  std::ostringstream err;
  app.exit(error, out, err);
  belvane::cli::StandardOutput().Write(out.str());
  return 0;
}

// `help [SUBCOMMAND]`: the same text --help prints.
void AddHelpCommand(CLI::App& app, int& exitCode) {
  auto name = std::make_shared<std::string>();
  CLI::App* help = app.add_subcommand("help", "Print the usage of belvane-cli, or of one subcommand.");
  help->add_option("SUBCOMMAND", *name, "The subcommand to describe");
  help->callback([&app, name, &exitCode] {
    // The program's own help, not that of `help`, which the parser would pick as the one named.
    if (name->empty())
      return belvane::cli::StandardOutput().Write(
          app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
    const CLI::App* subcommand = belvane::cli::SubcommandNamed(app, *name);
    if (subcommand == nullptr) {
      exitCode = belvane::cli::RefuseUsage(
          {*name, "no such subcommand; the subcommands are " + belvane::cli::SubcommandList(app)});
      return;
    }
    belvane::cli::StandardOutput().Write(subcommand->help(app.get_name()));
  });
}

int Run(CLI::App& app, int argc, char** argv, const int& exitCode) {
  belvane::cli::ParserInput input = belvane::cli::ParserArguments(app, argc, argv);
  if (input.Problem) return belvane::cli::RefuseUsage(*input.Problem);
  try {
    app.parse(input.Arguments);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return ShowHelpOrVersion(app, error);
    // A subcommand's callback refuses a value in its own words, option first.
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr)
      return belvane::cli::RefuseUsage({"", error.what()});
    // A subcommand's callback asks for a file where none was named.
    const std::vector<CLI::App*> named = app.get_subcommands();
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && !named.empty())
      return belvane::cli::RefuseUsage({named.front()->get_name(), belvane::cli::kNoFileNamed});
    // Every fault the parser knows of is found before it runs; this is only a last guard,
    // and the parser's own words are never shown.
    return belvane::cli::RefuseUsage(
        {"", "the command line cannot be read; belvane-cli help lists the subcommands"});
  } catch (const std::exception& error) {
    // Each file's failure is its own; this is only a last guard, so that nothing ends the
    // program without a word and with what it printed lost.
    belvane::cli::ReportProblem(belvane::cli::ReasonOf(error));
    return 1;
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  belvane::cli::StartDiskNotice();
  belvane::SetNumberedErrorWording(belvane::NumberedErrorWording::Described);
  CLI::App app{"Shows and writes the tags of VQF audio files.", "belvane-cli"};
  // Set first, as each subcommand takes the program's when it is added.
  app.formatter(std::make_shared<belvane::cli::HelpFormatter>());
  app.set_version_flag("--version", "belvane-cli " BELVANE_VERSION);
  app.require_subcommand(1);
  int exitCode = 0;

  belvane::cli::AddShowCommand(app, exitCode);
  belvane::cli::AddWriteCommand(app, exitCode);
  belvane::cli::AddApplyCommand(app, exitCode);
  belvane::cli::AddRenameCommand(app, exitCode);
  AddHelpCommand(app, exitCode);

  const int status = Run(app, argc, argv, exitCode);
  return belvane::cli::FinishOutput() ? status : 1;
}
