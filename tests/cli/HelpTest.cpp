// --help in the companion's own shape: each option with its names, its value's metavariable
// after '=' and one line of help, nothing of the parser's run-together placeholders; and the
// keys show's templates, --keys and --if take, listed under its options.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/HelpFormat.h"
#include "tests/support/RunProcess.h"

namespace belvane::cli {
namespace {

// Builds a small parser by hand and never parses with it: only the help text counts, so the bound
// variables stay as they are.
TEST(HelpTest, PrintsEachOptionOnOneLineWithItsOwnMetavariable) {
  CLI::App app{"A program.", "program"};
  // Set before the subcommand is added, because a CLI11 subcommand takes over its parent's
  // formatter when it is created; set later, the command would print in the library's default
  // shape.
  app.formatter(std::make_shared<HelpFormatter>());
  CLI::App* command = app.add_subcommand("command", "A command.");
  std::vector<std::string> files;
  std::vector<std::string> drops;
  std::string list;
  std::string wait;
  bool null = false;
  bool quiet = false;
  command->add_option("FILE", files, "Files to take");
  // FILE above keeps CLI11's default type name TEXT, and needs() below would print a "Needs" note
  // by default; both feed the check for leftovers at the end.
  CLI::Option* from = command->add_option("--files-from", list, "Names from LIST")->type_name("LIST");
  command->add_flag("-0,--null", null, "Names end with a zero byte")->needs(from);
  command->add_option("--drop", drops, "Remove the tag KEY")->type_name("KEY")->expected(1);
  command->add_option("--wait", wait, "Wait at most SECONDS")->type_name("SECONDS");
  command->add_flag("-q,--quiet", quiet, "Say less");
  command->add_flag("--a-very-long-option-name", quiet, "Long");
  const std::string help = command->help();
  // Help starts at column 28: "  --files-from=LIST" is 19 characters and gets 9 spaces. The last
  // name already reaches 27, so it keeps two spaces and pushes its help one column out.
  const std::pair<const char*, const char*> lines[] = {
      {"Usage: ", "Usage: command [OPTIONS] [FILE...]\n"},
      {"  FILE", "  FILE...                   Files to take\n"},
      {"  --files-from", "  --files-from=LIST         Names from LIST\n"},
      {"  -0", "  -0, --null                Names end with a zero byte\n"},
      {"  --drop", "  --drop=KEY                Remove the tag KEY\n"},
      {"  --wait", "  --wait=SECONDS            Wait at most SECONDS\n"},
      {"  -q", "  -q, --quiet               Say less\n"},
      {"  --a-very", "  --a-very-long-option-name  Long\n"},
  };
  for (const auto& [start, line] : lines) {
    const std::size_t at = help.find(start);
    ASSERT_NE(at, std::string::npos) << start << " in\n" << help;
    // Compares through the newline, so padding and trailing text count too. The assertion above
    // must come first: substr throws when given npos as its start.
    EXPECT_EQ(help.substr(at, help.find('\n', at) + 1 - at), line) << help;
  }
  // The space in " ..." matters: the wanted "FILE..." has none before its dots.
  for (const char* never : {"TEXT", "Needs", "Excludes", " ..."})
    EXPECT_EQ(help.find(never), std::string::npos) << never;
}

// The heading takes 21 characters and each further key 18 with its space and comma, so three keys
// fit in 80 (75). An indented line holds four (73), and 3 + 4 + 4 + 1 makes four lines.
TEST(HelpTest, ListsKeysInLinesThatFitATerminal) {
  const std::vector<std::string_view> keys(12, "kbps_per_channel");
  const std::string listed = ListedForHelp("The keys of --format:", keys);
  std::istringstream lines(listed);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(line.size(), 80u) << line;
    if (count > 0) {
      EXPECT_EQ(line.rfind("  kbps", 0), 0u) << line;
    }
  }
  EXPECT_EQ(count, 4u) << listed;
  EXPECT_EQ(listed.rfind("The keys of --format: kbps_per_channel, kbps_per_channel,", 0), 0u);
  // The text ends on the last key, with neither comma nor newline.
  EXPECT_EQ(listed.substr(listed.size() - 17), " kbps_per_channel");
}

TEST(HelpTest, ShowsHelpListsTheTemplateKeys) {
  const testing::ProcessResult result = testing::RunProcess(BELVANE_CLI_PATH, {"show", "--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("\nThe keys of --format, --keys and --if: file, file_base64, title, author,\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(" sample_rate, duration, chunks, chunks_cut, error\n"), std::string::npos)
      << result.out;
  // Three spaces after a name show that padding follows, without fixing the column.
  EXPECT_NE(result.out.find("\n  -0, --null   "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\n  --format=TEMPLATE   "), std::string::npos) << result.out;
  const testing::ProcessResult write = testing::RunProcess(BELVANE_CLI_PATH, {"help", "write"});
  EXPECT_NE(write.out.find("\n  --drop=KEY   "), std::string::npos) << write.out;
  EXPECT_NE(write.out.find("\n  --wait=SECONDS   "), std::string::npos) << write.out;
  EXPECT_NE(write.out.find("\n  and n in --expand, the file's place in its folder.\n"), std::string::npos)
      << write.out;
}

}  // namespace
}  // namespace belvane::cli
