// `belvane-cli write` decides whether a file would change inside the folder's turn, with the
// file as the writer before it left it: another writer between the companion's start and its
// turn is neither lost nor wrongly overwritten. The turn is held here while the companion
// waits, and the file changed meanwhile.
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

struct Meeting {
  const char* name;
  std::string atStart;
  std::string meanwhile;
  std::string out;
};

void PrintTo(const Meeting& meeting, std::ostream* out) { *out << meeting.name; }

class TurnDecisionTest : public ::testing::TestWithParam<Meeting> {};

TEST_P(TurnDecisionTest, WritesWhatTheFileIsInTheTurn) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "no /proc/locks to see a waiting lock in";
  const Meeting& meeting = GetParam();
  TempDir dir;
  const std::string path = dir.Write("a.vqf", SampleVqf(meeting.atStart));
  auto other = std::make_unique<HeldTurn>(dir.Path());
  ProcessResult result;
  std::thread companion([&] {
    ProcessOptions options;
    options.cwd = dir.Path();
    result = RunProcess(kCli, {"write", "--title=Same", "a.vqf"}, options);
  });
  while (!other->SomeoneWaits()) std::this_thread::yield();
  WriteWholeFile(path, SampleVqf(meeting.meanwhile));
  struct stat before {};
  ::stat(path.c_str(), &before);
  other->Release();
  companion.join();

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, meeting.out);
  EXPECT_TRUE(ReadWholeFile(path) == SampleVqf("Same"));
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(after.st_ino == before.st_ino, !meeting.out.empty()) << "an unchanged file keeps its inode";
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, TurnDecisionTest,
                         ::testing::Values(Meeting{"ChangedAwayMeanwhile", "Same", "Other", ""},
                                           Meeting{"ChangedToItMeanwhile", "Other", "Same",
                                                   "unchanged a.vqf\n"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::testing
