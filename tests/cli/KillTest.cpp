// belvane-cli write killed outright at moments spread over a whole write: the file must be
// the old version or the new one, never a mix, and a later write must still succeed.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

using testing::Names;

using Clock = std::chrono::steady_clock;

constexpr const char* kCli = BELVANE_CLI_PATH;
constexpr int kTrials = 12;
// The size also goes to Data as a 32-bit number. 64 MiB, 67108864 bytes, fits, but 4 GiB or more
// would be cut short by the cast there.
constexpr std::size_t kStreamBytes = std::size_t{64} << 20;

// The reference write, the killed writes and the repeats share these arguments because their
// results are compared byte for byte.
const std::vector<std::string> kWriteArgs{"write",     "--title",  "New title",
                                          "--comment", "one\ntwo", "--drop-filename"};

// Returns while the write is still running, so the caller has to reap the process with
// WaitForProcess.
pid_t StartWrite(const std::string& path) {
  std::vector<std::string> args = kWriteArgs;
  args.push_back(path);
  return StartProcess(kCli, args);
}

ProcessResult WriteToTheEnd(const std::string& path) {
  std::vector<std::string> args = kWriteArgs;
  args.push_back(path);
  return RunProcess(kCli, args);
}

TEST(KillTest, AKilledWriteLeavesTheOldFileOrTheNewOneWhole) {
  const std::string oldBytes = VqfBuilder()
                                   .Comm(1, 96, 44)
                                   .Add("NAME", "Old title")
                                   .Add("FILE", "song.vqf")
                                   .Data(PatternBytes(kStreamBytes), static_cast<std::uint32_t>(kStreamBytes))
                                   .Build();
  TempDir reference;
  const std::string referencePath = reference.Write("song.vqf", oldBytes);
  const auto started = Clock::now();
  ASSERT_EQ(WriteToTheEnd(referencePath).exitCode, 0);
  const auto wholeWrite = Clock::now() - started;
  const std::string newBytes = ReadWholeFile(referencePath);
  // If both versions were equal, a trial would count as old and new at once and prove nothing.
  ASSERT_NE(newBytes, oldBytes);

  // Seeded, so every run kills at the same fractions of a whole write.
  std::mt19937 random(20240607);
  // Fractions above 1 let a kill come after the expected end: with a reference write of 200 ms,
  // 0.5 sleeps 100 ms and 1.05 sleeps 210 ms.
  std::uniform_real_distribution<double> fraction(0.0, 1.1);
  int oldSeen = 0;
  int newSeen = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const double at = fraction(random);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", killed at " + std::to_string(at) + " of a write");
    TempDir dir;
    const std::string path = dir.Write("song.vqf", oldBytes);

    const pid_t pid = StartWrite(path);
    // The test has to stop here on failure, since kill signals the caller's whole process group
    // for 0 and every process it may reach for -1.
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(wholeWrite * at));
    ::kill(pid, SIGKILL);
    // The file is read only once the process is gone. A child that finished early keeps its pid
    // until it is reaped here, so the kill cannot hit a stranger.
    WaitForProcess(pid);

    const std::string after = ReadWholeFile(path);
    const bool isOld = after == oldBytes;
    const bool isNew = after == newBytes;
    EXPECT_TRUE(isOld || isNew) << "the file is neither version (" << after.size() << " bytes)";
    oldSeen += isOld;
    newSeen += isNew;
    for (const auto& name : Names(dir.Path()))
      EXPECT_TRUE(name == "song.vqf" || name == "~temporary.vqf") << name;

    // Whatever the kill left behind, the next write goes through.
    const ProcessResult again = WriteToTheEnd(path);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(ReadWholeFile(path) == newBytes);
    // A killed write may leave ~temporary.vqf behind, but a completed one must not.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"song.vqf"});
  }
  std::cout << "old version found " << oldSeen << " times, new version " << newSeen << " times\n";
}

}  // namespace
}  // namespace belvane::testing
