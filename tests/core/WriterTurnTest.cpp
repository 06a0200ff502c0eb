// A folder's writer turn on its own: the folder's own lock, taken at once when free; waited
// for while a writer stopped with SIGSTOP holds it, for as long as the caller asks, with one
// notice after a second naming the holder, and ended at once by the caller; never taken twice
// by one thread; the temporary file's lock where folders are not locked.
#include "io/WriterTurn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/TemporaryName.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/HeldTurn.h"
#include "tests/support/TempDir.h"

namespace belvane::testing {
namespace {

using std::chrono::milliseconds;

// Whether another open file could lock `path` now.
bool LockIsFree(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool free = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  if (descriptor >= 0) ::close(descriptor);
  return free;
}

std::string OwnName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : "";
}

TurnWaiting Within(milliseconds limit) {
  TurnWaiting waiting;
  waiting.Limit = limit;
  return waiting;
}

// "taken", or the message of what ended the wait.
std::string TakeTurn(FileSystem& fileSystem, const std::string& folder, const TurnWaiting& waiting) {
  try {
    const WriterTurn turn(fileSystem, folder, waiting);
    return "taken";
  } catch (const std::exception& error) {
    return error.what();
  }
}

TEST(WriterTurnTest, IsTheFoldersOwnLockAndLeavesNothingInIt) {
  TempDir dir;
  dir.Write("a.vqf", "a song");
  {
    const WriterTurn turn(RealFileSystem(), dir.Path());
    EXPECT_EQ(turn.Held(), WriterTurn::Kind::Folder);
    EXPECT_FALSE(LockIsFree(dir.Path()));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
  }
  EXPECT_TRUE(LockIsFree(dir.Path()));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

TEST(WriterTurnTest, IsRefusedToAThreadThatHoldsItWhileOtherThreadsWait) {
  TempDir dir;
  WriterTurn first(RealFileSystem(), dir.Path());

  EXPECT_THROW(WriterTurn(RealFileSystem(), dir.Path()), std::logic_error);
  std::string other;
  std::thread([&] { other = TakeTurn(RealFileSystem(), dir.Path(), Within(milliseconds(100))); }).join();
  EXPECT_EQ(other, messages::kTimedOut);

  first.Release();
  // The other thread's wait gave up, but its waiting in the kernel may still take the lock as
  // it comes free and let it go at once; the turn is then free again within moments.
  EXPECT_EQ(TakeTurn(RealFileSystem(), dir.Path(), Within(milliseconds(2000))), "taken");
}

// A reader that finds a file missing (ntfs-3g shows a file being replaced as briefly missing)
// looks once more in the folder's turn, and then sees what the writer before it left.
TEST(WriterTurnTest, ALookInTheTurnSeesWhatTheWriterBeforeItLeft) {
  TempDir dir;
  const std::string path = dir.File("a.vqf");
  std::atomic<bool> replacing{false};
  std::thread writer([&] {
    const WriterTurn turn(RealFileSystem(), dir.Path());
    replacing = true;
    std::this_thread::sleep_for(milliseconds(100));
    WriteWholeFile(path, "the new version");
  });
  while (!replacing) std::this_thread::yield();
  ASSERT_FALSE(RealFileSystem().LinkStatus(path));

  std::optional<FileStatus> seen;
  {
    const WriterTurn turn(RealFileSystem(), dir.Path());
    seen = RealFileSystem().LinkStatus(path);
  }
  writer.join();

  EXPECT_TRUE(seen);
}

// What a wait for a writer stopped in its turn comes to.
struct StoppedCase {
  const char* name;
  std::optional<milliseconds> limit;
  // The wait is cancelled once it has lasted this long.
  std::optional<milliseconds> cancelAfter;
  std::string outcome;
  int notices;
};

void PrintTo(const StoppedCase& stoppedCase, std::ostream* out) { *out << stoppedCase.name; }

class WriterTurnStoppedTest : public ::testing::TestWithParam<StoppedCase> {};

TEST_P(WriterTurnStoppedTest, WaitsForAStoppedWriterOnlyAsTheCallerAsks) {
  const StoppedCase& stoppedCase = GetParam();
  TempDir dir;
  StoppedHolder holder(dir.Path());
  std::vector<std::pair<std::string, std::optional<LockHolder>>> notices;
  TurnWaiting waiting;
  waiting.Limit = stoppedCase.limit;
  waiting.Notice = [&](const std::string& folder, const std::optional<LockHolder>& who) {
    notices.emplace_back(folder, who);
  };
  const auto start = std::chrono::steady_clock::now();
  if (stoppedCase.cancelAfter)
    waiting.Cancelled = [&] { return std::chrono::steady_clock::now() - start >= *stoppedCase.cancelAfter; };

  EXPECT_EQ(TakeTurn(RealFileSystem(), dir.Path(), waiting), stoppedCase.outcome);

  // The holder is this test's child, and so runs as its user.
  const std::vector<std::pair<std::string, std::optional<LockHolder>>> expected(
      static_cast<std::size_t>(stoppedCase.notices),
      {dir.Path(), LockHolder{holder.Pid(), ::geteuid(), OwnName()}});
  EXPECT_EQ(notices, expected);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterTurnStoppedTest,
    ::testing::Values(
        StoppedCase{"TimesOut", milliseconds(300), {}, messages::kTimedOut, 0},
        StoppedCase{"OnlyTriesWithNoTime", milliseconds(0), {}, messages::kTimedOut, 0},
        StoppedCase{"SaysOnceAfterASecondWhoItWaitsFor", milliseconds(1400), {}, messages::kTimedOut, 1},
        StoppedCase{"EndsWhenCancelled", {}, milliseconds(150), messages::kCancelled, 0},
        StoppedCase{"EndsWhenCancelledAtOnce", {}, milliseconds(0), messages::kCancelled, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WriterTurnTest, ComesOnceAStoppedWriterGoesOn) {
  TempDir dir;
  StoppedHolder holder(dir.Path());
  std::atomic<bool> asked{false};
  TurnWaiting waiting;
  waiting.Cancelled = [&] {
    asked = true;
    return false;
  };
  std::thread resume([&] {
    while (!asked) std::this_thread::yield();
    holder.Resume();
  });

  EXPECT_EQ(TakeTurn(RealFileSystem(), dir.Path(), waiting), "taken");
  resume.join();
}

// A caller that is told the turn has come may still stop, and the turn is then given back.
TEST(WriterTurnTest, IsGivenBackWhenTheCallerStopsAsItComes) {
  TempDir dir;
  int taken = 0;
  TurnWaiting waiting;
  waiting.Taken = [&] { ++taken; };
  waiting.Cancelled = [&] { return taken > 0; };

  EXPECT_EQ(TakeTurn(RealFileSystem(), dir.Path(), waiting), messages::kCancelled);

  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(LockIsFree(dir.Path()));
}

TEST(WriterTurnTest, IsTheTemporaryFilesLockWhereFoldersAreNotLocked) {
  for (const bool leftover : {false, true}) {
    SCOPED_TRACE(leftover ? "with a leftover" : "without a leftover");
    TempDir dir;
    dir.Write("a.vqf", "a song");
    if (leftover) dir.Write(kTemporaryName, "left behind");
    FailingFileSystem fileSystem(RealFileSystem(), 0);
    fileSystem.RefuseFolderLocks();
    const std::vector<std::string> before = Names(dir.Path());
    {
      const WriterTurn turn(fileSystem, dir.Path());
      EXPECT_EQ(turn.Held(), WriterTurn::Kind::TemporaryFile);
      EXPECT_EQ(turn.CreatedTemporary(), !leftover);
      EXPECT_FALSE(LockIsFree(dir.File(kTemporaryName)));
      EXPECT_TRUE(LockIsFree(dir.Path()));
    }
    EXPECT_EQ(Names(dir.Path()), before);
    if (leftover) {
      EXPECT_EQ(ReadWholeFile(dir.File(kTemporaryName)), "left behind");
    }
  }
}

TEST(WriterTurnTest, WaitsForAStoppedWriterOfTheTemporaryFileAsForOneOfTheFolder) {
  TempDir dir;
  dir.Write(kTemporaryName, "another writer's");
  StoppedHolder holder(dir.File(kTemporaryName));
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  fileSystem.RefuseFolderLocks();

  EXPECT_EQ(TakeTurn(fileSystem, dir.Path(), Within(milliseconds(300))), messages::kTimedOut);

  EXPECT_EQ(ReadWholeFile(dir.File(kTemporaryName)), "another writer's");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{kTemporaryName});
}

TEST(WriterTurnTest, NeverFollowsASymbolicLinkAtTheTemporaryName) {
  TempDir dir;
  dir.Write("victim.vqf", "a song");
  ASSERT_EQ(::symlink("victim.vqf", dir.File(kTemporaryName).c_str()), 0);
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  fileSystem.RefuseFolderLocks();

  EXPECT_EQ(TakeTurn(fileSystem, dir.Path(), {}), messages::kTemporaryIsLink);

  EXPECT_EQ(ReadWholeFile(dir.File("victim.vqf")), "a song");
}

// Anyone who may open a folder may flock it; only a holder whose user may write there is
// waited for. The holder runs as a user of its own, with no other group.
TEST(WriterTurnTest, GoesOnPastAHolderWhoMayNotWriteInTheFolderAndWaitsForOneWhoMay) {
  if (const auto why = ForeignHolder::WhyNot()) GTEST_SKIP() << *why;
  constexpr unsigned kHolder = 2001;
  for (const unsigned owner : {0u, kHolder}) {
    SCOPED_TRACE(owner == 0 ? "a folder the holder may only read" : "the holder's own folder");
    const TempDir dir("/tmp");
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.Path().c_str(), owner, owner), 0);
    const ForeignHolder holder(dir.Path(), kHolder);
    std::vector<std::optional<LockHolder>> notices;
    // Only a wait that should not have been comes near the limit.
    TurnWaiting waiting = Within(milliseconds(owner == 0 ? 60000 : 1300));
    waiting.Notice = [&](const std::string&, const std::optional<LockHolder>& who) {
      notices.push_back(who);
    };
    std::optional<WriterTurn::Kind> held;
    std::string outcome;
    try {
      const WriterTurn turn(RealFileSystem(), dir.Path(), waiting);
      held = turn.Held();
    } catch (const std::exception& error) {
      outcome = error.what();
    }

    if (owner == 0) {
      EXPECT_EQ(held, WriterTurn::Kind::HeldByNonWriters) << outcome;
      EXPECT_TRUE(notices.empty());
    } else {
      EXPECT_EQ(outcome, messages::kTimedOut);
      ASSERT_EQ(notices.size(), 1u);
      ASSERT_TRUE(notices[0]);
      EXPECT_EQ(notices[0]->Process, holder.Pid());
      EXPECT_EQ(notices[0]->User, kHolder);
    }
  }
}

TEST(WriterTurnTest, GoesOnAloneWhereTheFileSystemHasNoLocks) {
  TempDir dir;
  FailingFileSystem fileSystem(RealFileSystem(), 0);
  fileSystem.RefuseLocks();

  const WriterTurn turn(fileSystem, dir.Path());

  EXPECT_EQ(turn.Held(), WriterTurn::Kind::Alone);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace belvane::testing
