// Formatting in templates end to end: show --format, rename --to and write --expand all read
// one language, the dry runs show what the real runs give, and %{n} numbers the files of each
// folder in the window's order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;

std::string Song(const std::string& title, const std::string& track) {
  VqfBuilder builder;
  builder.Comm(1, 96, 44).Add("NAME", title);
  if (!track.empty()) builder.Add("TRCK", track);
  return builder.Data("stream").Build();
}

class FormattingTest : public ::testing::Test {
 protected:
  ProcessResult Cli(std::vector<std::string> args) const {
    ProcessOptions options;
    options.cwd = dir.Path();
    return RunProcess(kCli, args, options);
  }
  std::string Shown(const std::string& folder) const {
    return Cli({"show", "--format=%{file}|%{track}|%{title}\\n", "-r", folder}).out;
  }

  TempDir dir;
};

TEST_F(FormattingTest, ShowFormatsEachValueAndSpellsOutWhatFormattingMade) {
  dir.Write("a.vqf", Song("night train", "7"));
  dir.Write("b.vqf", Song("AC/DC\ttour", ""));
  const ProcessResult result =
      Cli({"show", "--format=%{track:02|--} %{title:title} %{title/ /_:upper}\\n", "a.vqf", "b.vqf"});
  EXPECT_EQ(result.out, "07 Night Train NIGHT_TRAIN\n-- Ac/Dc\\x09Tour AC/DC\\x09TOUR\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(FormattingTest, RenameFormatsTheNameAndKeepsItInItsFolder) {
  dir.Write("a.vqf", Song("night train", "7"));
  dir.Write("b.vqf", Song("AC/DC", ""));
  const std::vector<std::string> rename{"rename", "--to=%{track:02|00} - %{title:title/\\//-}", "a.vqf",
                                        "b.vqf"};
  std::vector<std::string> dryRun = rename;
  dryRun.insert(dryRun.begin() + 1, "--dry-run");
  const ProcessResult preview = Cli(dryRun);
  EXPECT_EQ(preview.out,
            "would rename a.vqf -> 07 - Night Train.vqf\nwould rename b.vqf -> 00 - Ac-Dc.vqf\n");
  const ProcessResult result = Cli(rename);
  EXPECT_EQ(result.out, "renamed a.vqf -> 07 - Night Train.vqf\nrenamed b.vqf -> 00 - Ac-Dc.vqf\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"00 - Ac-Dc.vqf", "07 - Night Train.vqf"}));
  // A replacement that puts a / in is kept out of another folder all the same.
  const ProcessResult slash = Cli({"rename", "--to=%{title/ /\\/}", "07 - Night Train.vqf"});
  EXPECT_EQ(slash.out, "renamed 07 - Night Train.vqf -> night_train.vqf\n");
}

// The files are made out of order; the window lists "B.vqf" between "a.vqf" and "c.vqf".
TEST_F(FormattingTest, WriteNumbersTheTracksOfEachFolderInTheWindowsOrder) {
  std::filesystem::create_directory(dir.File("cd2"));
  for (const char* name : {"c.vqf", "a.vqf", "B.vqf", "cd2/z.vqf", "cd2/y.vqf"})
    dir.Write(name, Song(name, ""));
  const std::vector<std::string> write{"write", "--expand", "--track=%{n:02}", "--title=%{title/.vqf/:title}",
                                       "-r",    "."};
  std::vector<std::string> dryRun = write;
  dryRun.push_back("--dry-run");
  const ProcessResult preview = Cli(dryRun);
  EXPECT_EQ(preview.out,
            "would write ./a.vqf\n  title: \"a.vqf\" -> \"A\"\n  track: null -> \"01\"\n"
            "would write ./B.vqf\n  title: \"B.vqf\" -> \"B\"\n  track: null -> \"02\"\n"
            "would write ./c.vqf\n  title: \"c.vqf\" -> \"C\"\n  track: null -> \"03\"\n"
            "would write ./cd2/y.vqf\n  title: \"cd2/y.vqf\" -> \"Cd2/Y\"\n  track: null -> \"01\"\n"
            "would write ./cd2/z.vqf\n  title: \"cd2/z.vqf\" -> \"Cd2/Z\"\n  track: null -> \"02\"\n");
  const ProcessResult result = Cli(write);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Shown("."),
            "./a.vqf|01|A\n./B.vqf|02|B\n./c.vqf|03|C\n./cd2/y.vqf|01|Cd2/Y\n./cd2/z.vqf|02|Cd2/Z\n");
  // Named alone, a file keeps its place in its folder.
  EXPECT_EQ(Cli({"write", "--expand", "--track=%{n}", "c.vqf"}).exitCode, 0);
  EXPECT_EQ(Shown("c.vqf"), "c.vqf|3|C\n");
}

TEST_F(FormattingTest, WithoutExpandATagsTextStaysAsItIs) {
  dir.Write("a.vqf", Song("x", ""));
  EXPECT_EQ(Cli({"write", "--track=%{n:02}", "--title=100%% \\n", "a.vqf"}).exitCode, 0);
  EXPECT_EQ(Shown("a.vqf"), "a.vqf|%{n:02}|100%% \\n\n");
}

}  // namespace
}  // namespace belvane::testing
