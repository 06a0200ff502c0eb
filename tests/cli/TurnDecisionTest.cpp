// `belvane-cli write`, `apply` and `rename` decide what they do to a file inside the folder's
// turn, with the file as the writer before them left it: another writer between the
// companion's start and its turn is neither lost nor mixed in. The turn is held here while
// the companion waits, and the file changed meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HeldTurn.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;

// A song with this title and comment.
std::string Song(const std::string& title, const std::string& comment = "C") {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("COMT", comment)
      .Data(PatternBytes(800), 800)
      .Build();
}

// One channel where Song has two.
std::string Mono(const std::string& title) {
  return VqfBuilder().Comm(0, 96, 44).Add("NAME", title).Data(PatternBytes(800), 800).Build();
}

struct Meeting {
  const char* name;
  std::vector<std::string> args;
  std::string input;  // apply's standard input
  std::string atStart;
  std::string meanwhile;
  std::string out;
  std::string err;
  // The folder's one file afterwards, and what it holds.
  std::string nameAfter;
  std::string after;
};

void PrintTo(const Meeting& meeting, std::ostream* out) { *out << meeting.name; }

class TurnDecisionTest : public ::testing::TestWithParam<Meeting> {};

TEST_P(TurnDecisionTest, DecidesOnTheFileAsItIsInTheTurn) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  const Meeting& meeting = GetParam();
  TempDir dir;
  const std::string path = dir.Write("a.vqf", meeting.atStart);
  auto other = std::make_unique<HeldTurn>(dir.Path());
  ProcessResult result;
  std::thread companion([&] {
    ProcessOptions options;
    options.cwd = dir.Path();
    options.input = meeting.input;
    result = RunProcess(kCli, meeting.args, options);
  });
  while (!other->SomeoneWaits()) std::this_thread::yield();
  WriteWholeFile(path, meeting.meanwhile);
  struct stat before {};
  ::stat(path.c_str(), &before);
  other->Release();
  companion.join();

  EXPECT_EQ(result.exitCode, meeting.err.empty() ? 0 : 1) << result.err;
  EXPECT_EQ(result.out, meeting.out);
  EXPECT_EQ(result.err, meeting.err);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{meeting.nameAfter});
  const std::string now = dir.File(meeting.nameAfter);
  EXPECT_TRUE(ReadWholeFile(now) == meeting.after);
  struct stat after {};
  ::stat(now.c_str(), &after);
  const bool written = meeting.after != meeting.meanwhile;
  EXPECT_EQ(after.st_ino != before.st_ino, written) << "a file left as it is keeps its inode";
}

const std::vector<std::string> kWrite{"write", "--title=Same", "a.vqf"};
const std::vector<std::string> kApply{"apply"};
const std::string kObject = R"({"file": "a.vqf", "title": "P3", "comment": "C3"})";
const std::vector<std::string> kRename{"rename", "--to=%{title}", "a.vqf"};

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnDecisionTest,
    ::testing::Values(Meeting{"WriteOfATitleChangedAway", kWrite, "", Song("Same"), Song("Other"), "", "",
                              "a.vqf", Song("Same")},
                      Meeting{"WriteOfATitleChangedToIt", kWrite, "", Song("Other"), Song("Same"),
                              "unchanged a.vqf\n", "", "a.vqf", Song("Same")},
                      // The object's file ends exactly as the object says, the other writer's comment
                      // included, never as a mix of the two.
                      Meeting{"ApplyOverAnotherWritersChange", kApply, kObject, Song("T", "C3"),
                              Song("P0", "C0"), "written a.vqf\n", "", "a.vqf", Song("P3", "C3")},
                      Meeting{"ApplyOfWhatTheOtherWriterWrote", kApply, kObject, Song("T", "C3"),
                              Song("P3", "C3"), "unchanged a.vqf\n", "", "a.vqf", Song("P3", "C3")},
                      // A key compared with the file that differs in the turn refuses it, as before the turn.
                      Meeting{"ApplyToAnotherStreamMeanwhile", kApply,
                              R"({"file": "a.vqf", "title": "P3", "comment": "C3", "channels": 2})",
                              Song("T", "C3"), Mono("T"), "refused a.vqf\n",
                              "belvane-cli: a.vqf: channels differs from the file's and cannot be changed\n",
                              "a.vqf", Mono("T")},
                      Meeting{"RenameByATitleChangedMeanwhile", kRename, "", Song("Old"), Song("New"),
                              "renamed a.vqf -> New.vqf\n", "", "New.vqf", Song("New")},
                      Meeting{"RenameOfATitleEmptiedMeanwhile", kRename, "", Song("Old"), Song(""), "",
                              "belvane-cli: a.vqf: title is empty; the name is kept\n", "a.vqf", Song("")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
