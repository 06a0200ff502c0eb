// `belvane-cli show`, run as a user would: stdout, stderr and exit status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/CodePage.h"

namespace belvane {
namespace {

using testing::ProcessResult;
using testing::VqfBuilder;

// Runs the built program at BELVANE_CLI_PATH in its own process, so the tests below see stdout,
// stderr and exit status apart, and nothing carries over from one call to the next except the
// files on disk.
ProcessResult Cli(const std::vector<std::string>& args) {
  return testing::RunProcess(BELVANE_CLI_PATH, args);
}

std::string Tagged() {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", std::string("Caf\xE9\0hidden", 11))
      .Add("AUTH", "Author ")
      .Add("COMT", "one\ntwo\r\nthree\rfour")
      .Add("FILE", "song.vqf")
      .Data("stream", 6)
      .Build();
}

class Show : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(Show, PrintsWhatTheWindowShows) {
  const std::string path = dir.Write("tagged.vqf", Tagged());
  const ProcessResult result = Cli({"show", path});
  EXPECT_EQ(result.out, path +
                            "\n"
                            "  ch:                 Stereo (2) \n"
                            "  kbps/ch:            48 \n"
                            "  kHz:                44 \n"
                            "  Title:              Caf\u00E9\n"
                            "  Author:             Author \n"
                            "  Copyright:\n"
                            "  Comment:            one\n"
                            "                      two\n"
                            "                      three\n"
                            "                      four\n"
                            "  Permission to save: yes\n"
                            "  Filename:           song.vqf\n"
                            "  HeaderPtr:          DATA\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
}

TEST_F(Show, ReportsAFailureOnStderrAfterWhatWasFound) {
  const std::string good = dir.Write("good.vqf", Tagged());
  // Without a DATA chunk the reader runs off the end, but only after COMM and NAME have been read,
  // so both still have to be printed.
  const std::string cut = dir.Write("cut.vqf", VqfBuilder().Comm(0, 20, 22).Add("NAME", "kept").Build());
  // The failing file goes first, which shows that an error does not stop the run before the next
  // file.
  const ProcessResult result = Cli({"show", cut, good});
  EXPECT_NE(result.out.find("  ch:                 Mono (1) \n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  Title:              kept\n"), std::string::npos) << result.out;
  // The leading "\n\n" pins the blank line between two files as well as the path heading the
  // second.
  EXPECT_NE(result.out.find("\n\n" + good + "\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "belvane-cli: " + cut + ": Read beyond end of file\n");
  // One failed file is enough for status 1, even though the other was shown in full.
  EXPECT_EQ(result.exitCode, 1);
}

TEST_F(Show, JsonHoldsOneObjectPerFileWithTheRawTexts) {
  const std::string good = dir.Write("good.vqf", Tagged());
  // The stored mode is one less than the channel count: 1 gives 2 and 0 gives 1, so -1 gives 0
  // channels and the bitrate per channel, 20 / 0, fails. NAME follows COMM and is never reached,
  // which is why the title is expected empty below.
  const std::string cut = dir.Write("cut.vqf", VqfBuilder().Comm(-1, 20, 22).Add("NAME", "unseen").Build());
  const std::string missing = dir.File("missing.vqf");
  const ProcessResult result = Cli({"show", "--json", good, cut, missing});
  // Messages follow the order of the arguments, and the good file between them and the start adds
  // none.
  EXPECT_EQ(result.err,
            "belvane-cli: " + cut + ": Division by zero\nbelvane-cli: " + missing + ": File not found\n");
  EXPECT_EQ(result.exitCode, 1);

  // ordered_json keeps the keys as they stand in the text. Plain nlohmann::json sorts them by
  // name, and the comparison with the list below would then say nothing about the printed order.
  const auto json = nlohmann::ordered_json::parse(result.out);
  ASSERT_TRUE(json.is_array());
  // An assertion rather than an expectation, since the lines below index elements 0 to 2. Files
  // that failed have an object too, so positions match the arguments.
  ASSERT_EQ(json.size(), 3u);
  const std::vector<std::string> keys = {
      "file",           "title",      "author",  "copyright",  "comment",      "filename",
      "has_file_chunk", "header_ptr", "version", "channels",   "bitrate_kbps", "kbps_per_channel",
      "sample_rate",    "duration",   "chunks",  "chunks_cut", "error"};
  std::vector<std::string> found;
  for (const auto& item : json[0].items()) found.push_back(item.key());
  EXPECT_EQ(found, keys);

  EXPECT_EQ(json[0]["file"], good);
  // Twelve bytes where the file holds 11, because é takes two in UTF-8. Unlike the terminal
  // output, JSON keeps the zero byte and what follows it.
  EXPECT_EQ(json[0]["title"], std::string("Caf\u00E9\0hidden", 12));
  EXPECT_EQ(json[0]["author"], "Author ");
  // A text tag the file lacks is an empty string, not null.
  EXPECT_EQ(json[0]["copyright"], "");
  EXPECT_EQ(json[0]["comment"], "one\ntwo\r\nthree\rfour");
  EXPECT_EQ(json[0]["filename"], "song.vqf");
  EXPECT_EQ(json[0]["has_file_chunk"], true);
  EXPECT_EQ(json[0]["header_ptr"], "DATA");
  EXPECT_EQ(json[0]["version"], "97012000");
  EXPECT_EQ(json[0]["channels"], 2);
  EXPECT_EQ(json[0]["bitrate_kbps"], 96);
  EXPECT_EQ(json[0]["kbps_per_channel"], 48);
  // The stored 44 stands for 44100 Hz, and the 22 of the second file for 22050, not 22000.
  EXPECT_EQ(json[0]["sample_rate"], 44100);
  // 6 stream bytes at 96 kbit/s.
  EXPECT_EQ(json[0]["duration"], 0.0005);
  EXPECT_EQ(json[0]["chunks_cut"], false);
  EXPECT_TRUE(json[0]["error"].is_null());

  // What the window cannot show still has its numbers, as stored.
  EXPECT_EQ(json[1]["channels"], 0);
  EXPECT_EQ(json[1]["bitrate_kbps"], 20);
  // Null marks a number that could not be worked out. The channel count of 0 above is a real
  // stored result and stays a number.
  EXPECT_TRUE(json[1]["kbps_per_channel"].is_null());
  EXPECT_EQ(json[1]["sample_rate"], 22050);
  EXPECT_TRUE(json[1]["duration"].is_null());
  EXPECT_EQ(json[1]["title"], "");
  EXPECT_EQ(json[1]["error"], "Division by zero");
  EXPECT_EQ(json[2]["error"], "File not found");
  // The flag is plain false even for a file that was never opened, while the numbers in the loop
  // below are null: 0 would read as a value found in a file.
  EXPECT_EQ(json[2]["has_file_chunk"], false);
  for (const char* key :
       {"version", "channels", "bitrate_kbps", "kbps_per_channel", "sample_rate", "duration"})
    EXPECT_TRUE(json[2][key].is_null()) << key;
}

TEST_F(Show, FileNamesAreBytesNotText) {
  // FF and FE can never occur in UTF-8, so this name has no exact form as JSON text.
  const std::string path = dir.Write("\xFF\xFE.vqf", Tagged());
  const ProcessResult json = Cli({"show", "--json", path});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  const auto parsed = nlohmann::json::parse(json.out);
  // JSON has to be valid UTF-8, so each bad byte turns into one U+FFFD. The name in "file" can
  // therefore differ from the one on disk.
  EXPECT_EQ(parsed[0]["file"], dir.Path() + "/\uFFFD\uFFFD.vqf");
  EXPECT_EQ(parsed[0]["filename"], "song.vqf");

  const ProcessResult human = Cli({"show", path});
  EXPECT_EQ(human.exitCode, 0) << human.err;
  // Here the name has to come back byte for byte. Only the first line is compared, newline
  // included, so that a longer name would not pass.
  EXPECT_EQ(human.out.substr(0, path.size() + 1), path + "\n");
}

// A tag must not be able to drive the terminal; JSON carries it exactly.
TEST_F(Show, ControlCharactersAreSpelledOutOnTheTerminal) {
  // The literal is split before "b" because a hex escape takes every hex digit that follows, and
  // "\x9Db" would be read as a single character. The value holds ESC and 9D, a control from the
  // upper half of the byte range.
  const std::string path = dir.Write("ctl.vqf", VqfBuilder()
                                                    .Add("NAME",
                                                         "a\x1B[2J\x9D"
                                                         "b")
                                                    .Data("")
                                                    .Build());
  // The expected text holds real backslashes: each control byte is printed as four visible
  // characters, \x1B and \x9D, with "[2J" left as it is.
  EXPECT_NE(Cli({"show", path}).out.find("  Title:              a\\x1B[2J\\x9Db\n"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(Cli({"show", "--json", path}).out)[0]["title"],
            "a\x1B[2J\u009D"
            "b");
}

// Every byte of the code page, quotes, backslashes and controls included, comes back out of
// the JSON text as the character it stands for.
TEST_F(Show, JsonCarriesEveryByteOfATag) {
  std::string everyByte;
  // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
  // not end.
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const std::string path = dir.Write("bytes.vqf", VqfBuilder().Add("COMT", everyByte).Data("").Build());
  const ProcessResult result = Cli({"show", "--json", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The expected text comes from DecodeCodePage itself, so this checks the escaping and parsing of
  // JSON, not the code page mapping.
  EXPECT_EQ(nlohmann::json::parse(result.out)[0]["comment"], DecodeCodePage(everyByte));
}

// Show reads file after file into one summary; nothing of one file may reach the next one's
// object, whatever the first held and however the second ends.
TEST_F(Show, EachFileIsShownAsItWouldBeAlone) {
  // The order matters. The first file fills many fields with long values, and those after it hold
  // little, break off or do not exist, so a value left behind has an empty place to show in. GENR
  // appears only in the cut file, ahead of the missing one, which tests the same after a failure.
  const std::vector<std::string> files = {
      dir.Write("full.vqf", VqfBuilder()
                                .Comm(1, 96, 44)
                                .Add("NAME", "A title longer than a short string")
                                .Add("ALBM", "Album")
                                .Add("TRCK", "7")
                                .Add("COMT", std::string(5000, 'c'))
                                .Add("FILE", "song.vqf")
                                .Data("stream", 6)
                                .Build()),
      dir.Write("bare.vqf", VqfBuilder().Data("", 0).Build()),
      dir.Write("cut.vqf", VqfBuilder().Comm(0, 20, 22).Add("GENR", "Jazz").Build()),
      dir.File("missing.vqf"),
      dir.Write("other.vqf", Tagged()),
  };
  // --jsonl puts one object on each line, so a line of the joint run can be paired with a file
  // without parsing.
  std::vector<std::string> args = {"show", "--jsonl"};
  args.insert(args.end(), files.begin(), files.end());
  std::istringstream together(Cli(args).out);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::string line;
    ASSERT_TRUE(std::getline(together, line));
    // getline drops the newline, so it is put back. Comparing with the full output of a single run
    // also proves that such a run prints exactly one line.
    EXPECT_EQ(line + "\n", Cli({"show", "--jsonl", file}).out);
  }
}

TEST(ShowUsage, ExitsTwoOnUsageErrorsAndZeroOnHelp) {
  // Status 2 is for a command line that cannot be carried out, such as show with no file; a file
  // that cannot be read gives 1. Help and version win over an unknown word whether they stand
  // before or after it, as the last two cases show.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{}, 2},
      {{"show"}, 2},
      {{"show", "--json"}, 2},
      {{"show", "--bogus", "x.vqf"}, 2},
      {{"frobnicate"}, 2},
      {{"--help"}, 0},
      {{"show", "--help"}, 0},
      {{"--help", "bogus"}, 0},
      {{"bogus", "--version"}, 0},
  };
  for (const auto& [args, status] : cases) {
    const ProcessResult result = Cli(args);
    EXPECT_EQ(result.exitCode, status) << ::testing::PrintToString(args) << result.err;
    // A usage error has to say something on stderr; the wording is checked in a later test.
    if (status == 2) {
      EXPECT_NE(result.err, "") << ::testing::PrintToString(args);
    }
  }
  EXPECT_NE(Cli({"--help"}).out.find("show"), std::string::npos);
  EXPECT_NE(Cli({"show", "--help"}).out.find("--json"), std::string::npos);
}

// The subcommands --help lists, in its order.
std::vector<std::string> HelpedSubcommands() {
  const std::string help = Cli({"--help"}).out;
  std::vector<std::string> names;
  // The newline in front ties the heading to the start of a line, so the word inside a sentence is
  // not taken for it. With no such heading the list is empty, and the name checks in the caller
  // fail.
  const std::size_t section = help.find("\nSubcommands:\n");
  if (section == std::string::npos) return names;
  // 14 is the length of the searched text: 12 characters of heading and a newline on either side.
  std::istringstream lines(help.substr(section + 14));
  std::string line;
  // The section ends at the first line not indented by two blanks, a blank line included. Every
  // indented line counts as an entry, and its first word is taken as the name.
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    names.push_back(name);
  }
  return names;
}

TEST(ShowUsage, NamesAnUnknownSubcommandAndListsTheKnownOnes) {
  // The list in the expected messages is built from the help text, so the two cannot drift apart
  // and a new subcommand needs no change here. The five names checked next keep an empty or broken
  // list from passing unseen.
  const std::vector<std::string> known = HelpedSubcommands();
  for (const char* name : {"show", "write", "apply", "rename", "help"})
    EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name;
  std::string list;
  for (const auto& name : known) list += (list.empty() ? "" : ", ") + name;

  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"bogus"}, "belvane-cli: bogus: no such subcommand; the subcommands are " + list},
      {{"help", "bogus"}, "belvane-cli: bogus: no such subcommand; the subcommands are " + list},
      {{"a\x1b[2Jb"}, "belvane-cli: a\\x1B[2Jb: no such subcommand; the subcommands are " + list},
      // The first fault is the one named.
      {{"--bogus", "Show"},
       "belvane-cli: --bogus: not an option of belvane-cli itself; belvane-cli help lists "
       "the subcommands"},
      {{}, "belvane-cli: no subcommand given; the subcommands are " + list},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProcessResult result = Cli(args);
    EXPECT_EQ(result.exitCode, 2);
    // Nothing may go to stdout, or a script reading the output through a pipe would take the
    // message for data.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, message + "\n");
  }
}

// `help` prints what --help prints, for the program or for one subcommand.
TEST(ShowUsage, HelpIsASubcommandToo) {
  EXPECT_EQ(Cli({"help"}).out, Cli({"--help"}).out);
  for (const char* name : {"show", "write", "apply", "rename"}) {
    SCOPED_TRACE(name);
    const ProcessResult result = Cli({"help", name});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Two runs are compared rather than a fixed text, so help can be reworded freely as long as
    // both ways print the same.
    EXPECT_EQ(result.out, Cli({name, "--help"}).out);
  }
}

TEST(ShowUsage, AFlagWithAnEmptyValueIsTheFlag) {
  testing::TempDir dir;
  const std::string path = dir.Write("tagged.vqf", Tagged());
  // "--json=" carries an equals sign but no value, and has to act as plain --json: the output
  // parses as an array of one.
  const ProcessResult result = Cli({"show", "--json=", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(nlohmann::json::parse(result.out).size(), 1u);
}

}  // namespace
}  // namespace belvane
