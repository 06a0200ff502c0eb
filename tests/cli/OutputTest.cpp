// How the companion's output reaches its reader: a listing that cannot be written is never
// reported as done, stdout and stderr sent to one place keep their order, and a listing far
// longer than one block arrives whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
// Compared with the whole of stderr, so the message must appear exactly once and with nothing
// beside it.
constexpr const char* kLost = "belvane-cli: the output could not be written\n";

// Runs the companion in `dir` with its descriptors arranged by `redirection`, a fixed text; the
// arguments reach it as they are, never read by the shell.
ProcessResult RunRedirected(const TempDir& dir, const std::string& redirection,
                            const std::vector<std::string>& args, const std::string& input = {}) {
  // After -c and the script, sh takes the next word as $0 and the rest as "$@". For show a.vqf, $0
  // is the companion, $1 is "show" and $2 is "a.vqf". The quotes keep an argument with spaces in
  // one piece, and exec replaces the shell, so the exit code is the companion's own. `redirection`
  // becomes part of the script, so the shell does read it.
  std::vector<std::string> shellArgs{"-c", "exec \"$0\" \"$@\" " + redirection, kCli};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = input;
  return RunProcess("/bin/sh", shellArgs, options);
}

// Differs from FileWith({}) in the title alone. The cases that expect "Title" compare an untouched
// FileWith({}) with Titled("Title"), so they rely on that being the default title.
std::string Titled(const std::string& title) {
  return FileWith(With([&](Tags& tags) { tags.title = title; }));
}

struct LostCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  // What a.vqf holds afterwards: the write itself goes on when only its report is lost.
  std::string title;
};

void PrintTo(const LostCase& lostCase, std::ostream* out) { *out << lostCase.name; }

class LostOutputTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostOutputTest, IsReportedAndFailsTheCommand) {
  // Each write to /dev/full fails with "no space left on device", which makes the loss certain
  // without filling a disk.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is missing on this machine";
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));

  // Only stdout is redirected, so stderr can still carry the message that is checked below.
  const ProcessResult result = RunRedirected(dir, ">/dev/full", GetParam().args, GetParam().input);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, kLost);
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), Titled(GetParam().title));
}

// Apply is the one case here that really writes, so it alone expects the new title in the file.
// The others only print, and their file must stay as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, LostOutputTest,
    ::testing::Values(
        LostCase{"Show", {"show", "a.vqf"}, "", "Title"},
        LostCase{"ShowJson", {"show", "--json", "a.vqf"}, "", "Title"},
        LostCase{"WriteDryRun", {"write", "--dry-run", "--title=New", "a.vqf"}, "", "Title"},
        LostCase{"ApplyDryRun", {"apply", "--dry-run"}, R"([{"file": "a.vqf", "title": "New"}])", "Title"},
        LostCase{"Apply", {"apply"}, R"([{"file": "a.vqf", "title": "New"}])", "New"},
        LostCase{"Help", {"--help"}, "", "Title"}, LostCase{"Version", {"--version"}, "", "Title"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct OrderCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  // Everything expected from stdout and stderr together, in the order of writing.
  std::string both;
};

void PrintTo(const OrderCase& orderCase, std::ostream* out) { *out << orderCase.name; }

class OneDescriptorTest : public ::testing::TestWithParam<OrderCase> {};

// A message about a file comes between what is printed for the files before and after it.
TEST_P(OneDescriptorTest, KeepsEachMessageBesideItsFile) {
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  // The damaged file is the middle one in the cases below, so a message that comes too early or
  // too late changes the text.
  dir.Write("cut.vqf", FileWith({}).substr(0, 50));
  dir.Write("b.vqf", FileWith({}));

  // With 2>&1 both streams share one descriptor and arrive together in result.out. Output still
  // held in a buffer when a message is written would appear after it and fail the comparison.
  const ProcessResult result = RunRedirected(dir, "2>&1", GetParam().args, GetParam().input);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, GetParam().both);
}

// For apply, the reason on stderr comes before the "refused" line on stdout, so the order has to
// hold within one file as well as between files.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneDescriptorTest,
    ::testing::Values(OrderCase{"WriteDryRun",
                                {"write", "--dry-run", "--title=New", "a.vqf", "cut.vqf", "b.vqf"},
                                "",
                                "would write a.vqf\n"
                                "  title: \"Title\" -> \"New\"\n"
                                "belvane-cli: cut.vqf: Read beyond end of file\n"
                                "would write b.vqf\n"
                                "  title: \"Title\" -> \"New\"\n"},
                      OrderCase{"Apply",
                                {"apply"},
                                R"([{"file": "a.vqf", "title": "New"}, {"file": "cut.vqf", "title": "New"},
                                    {"file": "b.vqf", "title": "New"}])",
                                "written a.vqf\n"
                                "belvane-cli: cut.vqf: Read beyond end of file\n"
                                "refused cut.vqf\n"
                                "written b.vqf\n"},
                      OrderCase{"ApplyDryRun",
                                {"apply", "--dry-run"},
                                R"([{"file": "a.vqf"}, {"file": "cut.vqf", "title": "New"},
                                    {"file": "b.vqf", "title": "New"}])",
                                "unchanged a.vqf\n"
                                "belvane-cli: cut.vqf: Read beyond end of file\n"
                                "refused cut.vqf\n"
                                "would write b.vqf\n"
                                "  title: \"Title\" -> \"New\"\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(OneDescriptorTest, ShowsADamagedFilesReasonAfterWhatWasFound) {
  TempDir dir;
  dir.Write("cut.vqf", FileWith({}).substr(0, 50));
  dir.Write("b.vqf", FileWith({}));

  const ProcessResult result = RunRedirected(dir, "2>&1", {"show", "cut.vqf", "b.vqf"});

  EXPECT_EQ(result.exitCode, 1);
  // The listing of cut.vqf stops after its "HeaderPtr:" line, then come the reason, a blank line
  // and the next file's name. Only this stretch is searched for, so the fields printed before it
  // are not pinned down.
  const std::string reason = "  HeaderPtr:\nbelvane-cli: cut.vqf: Read beyond end of file\n\nb.vqf\n";
  EXPECT_NE(result.out.find(reason), std::string::npos) << result.out;
}

// Far more than one block of output, each object whole and in the order given.
TEST(LongOutputTest, ShowJsonOfManyFilesArrivesWhole) {
  TempDir dir;
  // 300 comments of 700 bytes make 210000 bytes, less than the 262144 checked below. The titles,
  // names and other keys must supply the rest, about 174 bytes a file, so a shorter comment could
  // break that check.
  const std::string comment(700, 'c');
  std::vector<std::string> args{"show", "--json"};
  for (int i = 0; i < 300; ++i) {
    const std::string name = "song" + std::to_string(i) + ".vqf";
    dir.Write(name, FileWith(With([&](Tags& tags) {
                tags.title = "Title " + std::to_string(i);
                tags.comment = comment;
              })));
    args.push_back(name);
  }

  const ProcessResult result = RunRedirected(dir, "", args);

  // Stops the test before the parse, which would throw on output that was cut short.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_GT(result.out.size(), 256u * 1024u);
  const auto json = nlohmann::json::parse(result.out);
  ASSERT_EQ(json.size(), 300u);
  EXPECT_EQ(json[0]["title"], "Title 0");
  // Position 137 must hold song137.vqf: the objects follow the order of the arguments, not an
  // alphabetical one, where song10 comes before song2.
  EXPECT_EQ(json[137]["file"], "song137.vqf");
  EXPECT_EQ(json[137]["title"], "Title 137");
  EXPECT_EQ(json[299]["title"], "Title 299");
  EXPECT_EQ(json[299]["comment"], comment);
}

}  // namespace
}  // namespace belvane::testing
