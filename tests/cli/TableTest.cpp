// show's chosen columns: the table's layout in process (widths as a terminal counts them,
// columns narrowed to fit, cells cut with an ellipsis), and --csv and --table with --keys end
// to end, to a pipe and to a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/TableLayout.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::cli {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::VqfBuilder;

// Width is neither bytes nor characters: a combining mark adds nothing, a wide character counts
// two, and an invalid byte counts one. The emoji case is 2 + 1 + 1 = 4. The last case is four
// ordinary characters, a tab already spelled out.
TEST(TableLayoutTest, CountsColumnsAsATerminalShowsThem) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0},
      {"Night Train", 11},
      {"Caf\xc3\xa9", 4},
      {"Cafe\xcc\x81", 4},              // e and a combining acute
      {"\xe6\x97\xa5\xe6\x9c\xac", 4},  // two wide characters
      {"\xf0\x9f\x8e\xb5 x", 4},        // an emoji, wide
      {"a\xff", 2},                     // a byte that is not UTF-8
      {"\\x09", 4},
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(DisplayWidth(text), width) << text;
}

// Layout takes two steps, since a column's width depends on all its cells: the widths are worked
// out over every row first, then each row is laid out with those same widths. An empty room means
// no limit.
std::string Table(const std::vector<std::vector<std::string>>& rows, std::optional<std::size_t> room) {
  const std::vector<std::size_t> widths = ColumnWidths(rows, room);
  std::string out;
  for (const auto& row : rows) AppendTableRow(out, row, widths);
  return out;
}

TEST(TableLayoutTest, NarrowsTheWidestColumnsToFitAndCutsTheirCells) {
  // The header is an ordinary row and counts towards the widths. Whole, the columns need 26, 11
  // and 5, which with two gaps of two makes 46. The three wide characters take six columns in nine
  // bytes, so padding by bytes would misalign that row.
  const std::vector<std::vector<std::string>> rows{
      {"file", "title", "track"},
      {"music/01 - Night Train.vqf", "Night Train", "1"},
      {"b.vqf", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "12"},
  };
  struct Case {
    std::optional<std::size_t> room;
    const char* table;
  };
  // At room 30, 16 of the 46 columns have to go. The file column drops from 26 to 11, level with
  // the title, and the title gives up the last one: 11 + 2 + 10 + 2 + 5 = 30. The ellipsis takes
  // one column of the cell's width. At room 10, track keeps its 5, already below the least of six,
  // and the line comes to 21. The last cell of a row is not padded.
  const Case cases[] = {
      // No room given, as for a pipe: every cell whole.
      {std::nullopt,
       "file                        title        track\n"
       "music/01 - Night Train.vqf  Night Train  1\n"
       "b.vqf                       \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e       12\n"},
      {80,
       "file                        title        track\n"
       "music/01 - Night Train.vqf  Night Train  1\n"
       "b.vqf                       \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e       12\n"},
      // The widest column gives up room first, then the widest of those left.
      {30,
       "file         title       track\n"
       "music/01 -\xe2\x80\xa6  Night Tra\xe2\x80\xa6  1\n"
       "b.vqf        \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e      12\n"},
      // Narrower than every column's least: each keeps six columns, and the line runs over.
      {10,
       "file    title   track\n"
       "music\xe2\x80\xa6  Night\xe2\x80\xa6  1\n"
       "b.vqf   \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e  12\n"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(Table(rows, test.room), test.table) << (test.room ? *test.room : 0);
}

class ChosenColumnsTest : public ::testing::Test {
 protected:
  // The first file holds what the output formats have to handle: a comma and quotes in the title,
  // a line break in the comment and an album too long for a narrow terminal. The second has only a
  // title and a track, so its other cells are empty.
  ChosenColumnsTest() {
    dir.Write("a.vqf", VqfBuilder()
                           .Comm(1, 96, 44)
                           .Add("NAME", "Night, \"Train\"")
                           .Add("AUTH", "Ann Lee")
                           .Add("COMT", "one\r\ntwo")
                           .Add("ALBM", "Live at the Old Concert Hall, Second Night")
                           .Data("stream")
                           .Build());
    dir.Write("b.vqf", VqfBuilder().Comm(1, 96, 44).Add("NAME", "B").Add("TRCK", "2").Data("s").Build());
  }
  // Runs inside the temporary directory, so files can be named by relative path and the expected
  // tables do not depend on where that directory lies.
  ProcessResult Cli(const std::vector<std::string>& args) const {
    ProcessOptions options;
    options.cwd = dir.Path();
    return testing::RunProcess(BELVANE_CLI_PATH, args, options);
  }

  testing::TempDir dir;
};

TEST_F(ChosenColumnsTest, CsvPrintsTheKeysGivenInTheirOrderAsRfc4180Quotes) {
  const ProcessResult result =
      Cli({"show", "--csv", "--keys=file,author,album,title,track,comment", "a.vqf", "b.vqf"});
  // A field is quoted only when it has to be: for the comma in the album, the quotes in the title,
  // which are doubled, and the line break in the comment, which is kept as it is. Missing tags
  // leave empty fields, the last one too, so each record has the same number of commas.
  EXPECT_EQ(result.out,
            "file,author,album,title,track,comment\n"
            "a.vqf,Ann Lee,\"Live at the Old Concert Hall, Second Night\",\"Night, "
            "\"\"Train\"\"\",,\"one\r\ntwo\"\n"
            "b.vqf,,,B,2,\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(ChosenColumnsTest, ATableToAPipeKeepsEveryCellWhole) {
  // With no --keys the columns are file, track, title, author and album. Names found by -r under
  // "." keep the "./" in front.
  const ProcessResult result = Cli({"show", "--table", "-r", "."});
  // The second row ends right after its title: empty cells at the end leave no trailing blanks.
  EXPECT_EQ(result.out,
            "file     track  title           author   album\n"
            "./a.vqf         Night, \"Train\"  Ann Lee  Live at the Old Concert Hall, Second Night\n"
            "./b.vqf  2      B\n");
  const ProcessResult chosen = Cli({"show", "--table", "--keys=title,comment,sample_rate", "a.vqf"});
  // Unlike in CSV, the line break is spelled out, so a record stays on one line. It is measured in
  // that form, 14 columns.
  EXPECT_EQ(chosen.out,
            "title           comment         sample_rate\n"
            "Night, \"Train\"  one\\x0D\\x0Atwo  44100\n");
}

TEST_F(ChosenColumnsTest, ATableOnATerminalFitsItsWidth) {
  if (::access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script (bsdutils) is missing";
  // stty runs first, in the same terminal, because the width has to be set before the program asks
  // for it.
  const std::string command = "stty cols 40; " + std::string(BELVANE_CLI_PATH) + " show --table a.vqf b.vqf";
  ProcessOptions options;
  options.cwd = dir.Path();
  // script gives the program a pseudo-terminal in place of the pipe RunProcess reads from. -e
  // passes on the exit status of the command, which the next line relies on, and the recording
  // goes to /dev/null.
  const ProcessResult shown = testing::RunProcess("/usr/bin/script", {"-qec", command, "/dev/null"}, options);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  std::istringstream lines(shown.out);
  std::vector<std::string> table;
  for (std::string line; std::getline(lines, line);) {
    // A terminal turns each newline into CR LF, so the CR has to come off before lines are
    // compared or measured.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    table.push_back(line);
  }
  ASSERT_EQ(table.size(), 3u) << shown.out;
  // The columns come out as 5, 5, 8, 7 and 7, and four gaps of two bring the line to exactly 40.
  // Only title and album are cut; the empty track cell is still as wide as its header.
  EXPECT_EQ(table[1], "a.vqf         Night, \xe2\x80\xa6  Ann Lee  Live a\xe2\x80\xa6");
  // Measured with DisplayWidth, since the ellipsis is three bytes for one column and size() would
  // report more than 40.
  for (const std::string& line : table) EXPECT_LE(DisplayWidth(line), 40u) << line;
}

}  // namespace
}  // namespace belvane::cli
