// Writers that wait for another writer of their folder: `--wait` ends the wait with the file
// as it was, a wait of a second says once whom it waits for, Ctrl+C ends it at once leaving
// nothing behind, and `apply` looks again, in the folder's turn, at a file it found missing.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HeldTurn.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TaggedFile.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

constexpr const char* kTimedOut = "Timed out waiting for another writer";

ProcessResult Cli(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = {}) {
  ProcessOptions options;
  options.cwd = dir.Path();
  options.input = input;
  return RunProcess(BELVANE_CLI_PATH, args, options);
}

// Until the kernel lists a writer waiting for `turn`, for ten seconds at most.
bool WaiterComes(const HeldTurn& turn) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!turn.SomeoneWaits()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct WaitCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
};

void PrintTo(const WaitCase& waitCase, std::ostream* out) { *out << waitCase.name; }

class TimeLimitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(TimeLimitTest, EndsTheWaitWithTheFileAsItWas) {
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  HeldTurn turn(dir.Path());

  const auto started = std::chrono::steady_clock::now();
  const ProcessResult result = Cli(dir, GetParam().args, GetParam().input);
  const auto waited = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, GetParam().out);
  EXPECT_EQ(result.err, "belvane-cli: a.vqf: " + std::string(kTimedOut) + "\n");
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith({}));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLimitTest,
    ::testing::Values(WaitCase{"Write", {"write", "--wait=0.2", "--title=New", "a.vqf"}, "", ""},
                      WaitCase{"Apply",
                               {"apply", "--wait=0.2"},
                               R"([{"file": "a.vqf", "title": "New"}])",
                               "failed a.vqf\n"},
                      WaitCase{"Rename", {"rename", "--wait=0.2", "--to=%{author}", "a.vqf"}, "", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A writer's temporary file named by the user while another writer fills it is half a song:
// it is refused at once, as show refuses to read it, with no wait and nothing written.
class AnotherWritersFileTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(AnotherWritersFileTest, IsRefusedAtOnce) {
  TempDir dir;
  const std::string half = FileWith({}).substr(0, 40);
  dir.Write("~temporary.vqf", half);
  HeldTurn turn(dir.Path());

  const ProcessResult result = Cli(dir, GetParam().args, GetParam().input);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, GetParam().out);
  EXPECT_EQ(result.err, "belvane-cli: ~temporary.vqf: Another writer is writing through this file now\n");
  EXPECT_EQ(ReadWholeFile(dir.File("~temporary.vqf")), half);
}

const std::string kTemporaryTitled = R"([{"file": "~temporary.vqf", "title": "New"}])";

INSTANTIATE_TEST_SUITE_P(
    Cases, AnotherWritersFileTest,
    ::testing::Values(
        WaitCase{"Write", {"write", "--wait=30", "--title=New", "~temporary.vqf"}, "", ""},
        WaitCase{"WriteDryRun", {"write", "--dry-run", "--title=New", "~temporary.vqf"}, "", ""},
        WaitCase{"Apply", {"apply", "--wait=30"}, kTemporaryTitled, "refused ~temporary.vqf\n"},
        WaitCase{"ApplyDryRun", {"apply", "--dry-run"}, kTemporaryTitled, "refused ~temporary.vqf\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WaitTest, SaysOnceAfterASecondWhichProcessItWaitsFor) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "/proc/locks cannot be read here";
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  dir.Write("b.vqf", FileWith({}));
  HeldTurn turn(dir.Path());
  char* folder = ::realpath(dir.Path().c_str(), nullptr);
  const std::string shown = folder;
  std::free(folder);

  const ProcessResult result = Cli(dir, {"write", "--wait=1.3", "--title=New", "a.vqf", "b.vqf"});

  EXPECT_EQ(result.exitCode, 1);
  // b.vqf, in the folder whose wait timed out, takes the turn only if it is free.
  // The turn is this test's, and so is held by its user.
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(result.err, "belvane-cli: " + shown + ": waiting for another writer of this folder (process " +
                            std::to_string(::getpid()) + " of user " + user->pw_name +
                            ")\nbelvane-cli: a.vqf: " + kTimedOut + "\nbelvane-cli: b.vqf: " + kTimedOut +
                            "\n");
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith({}));
}

// Renames wait as a batch does: once a folder's turn has not come in time, the files after
// in that folder take it only if it is free.
TEST(WaitTest, RenamesWaitOnceForAFolderWhoseTurnDidNotCome) {
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  dir.Write("b.vqf", FileWith(With([](Tags& tags) { tags.author = "Other"; })));
  HeldTurn turn(dir.Path());

  const auto started = std::chrono::steady_clock::now();
  const ProcessResult result = Cli(dir, {"rename", "--wait=0.8", "--to=%{author}", "a.vqf", "b.vqf"});
  const auto waited = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "belvane-cli: a.vqf: " + std::string(kTimedOut) + "\nbelvane-cli: b.vqf: " + kTimedOut + "\n");
  EXPECT_LT(waited, std::chrono::milliseconds(1600)) << "each file waited";
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.vqf", "b.vqf"}));
}

// Ctrl+C in a wait that has no end.
TEST(WaitTest, CtrlCEndsTheWaitAtOnceAndLeavesNothingBehind) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "/proc/locks cannot be read here";
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  HeldTurn turn(dir.Path());
  ProcessOptions options;
  options.cwd = dir.Path();
  const pid_t writer = StartProcess(BELVANE_CLI_PATH, {"write", "--title=New", "a.vqf"}, options);
  ASSERT_GT(writer, 0);
  ASSERT_TRUE(WaiterComes(turn));

  const auto interrupted = std::chrono::steady_clock::now();
  ::kill(writer, SIGINT);
  const int status = WaitForProcess(writer);

  EXPECT_EQ(status, 130);
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(2));
  EXPECT_EQ(ReadWholeFile(dir.File("a.vqf")), FileWith({}));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

// On some file systems (ntfs-3g) a file being replaced is missing for a moment; apply looks
// at it once more when its folder's writer lets go.
TEST(WaitTest, ApplyLooksAgainInTheFoldersTurnAtAFileFoundMissing) {
  if (!HeldTurn::CanSeeWaiters()) GTEST_SKIP() << "/proc/locks cannot be read here";
  TempDir dir;
  dir.Write("a.vqf", FileWith({}));
  HeldTurn turn(dir.Path());
  ProcessResult result;
  std::thread apply([&] {
    result = Cli(dir, {"apply"}, R"([{"file": "a.vqf", "title": "A"}, {"file": "b.vqf", "title": "New"}])");
  });
  const bool waited = WaiterComes(turn);
  dir.Write("b.vqf", FileWith({}));
  turn.Release();
  apply.join();

  ASSERT_TRUE(waited);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "written a.vqf\nwritten b.vqf\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadWholeFile(dir.File("b.vqf")), FileWith(With([](Tags& tags) { tags.title = "New"; })));

  // Still missing once the turn has come, it is refused as before.
  const ProcessResult missing = Cli(dir, {"apply"}, R"([{"file": "c.vqf", "title": "New"}])");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "refused c.vqf\n");
  EXPECT_EQ(missing.err, "belvane-cli: c.vqf: File not found\n");
}

}  // namespace
}  // namespace belvane::testing
