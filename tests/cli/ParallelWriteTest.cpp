// Several `belvane-cli write` processes at once in one folder: they take turns on the folder,
// so no file is lost, mixed with another or swapped, every change counts, a writer killed in
// its turn holds nobody up, and one stopped in its turn holds others only as long as they ask.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/WriterTurn.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/Batch.h"

namespace belvane::testing {
namespace {

constexpr const char* kCli = BELVANE_CLI_PATH;
constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string Song(const std::string& title, const std::string& author, std::size_t streamBytes,
                 std::uint32_t seed) {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("AUTH", author)
      .Data(PatternBytes(streamBytes, seed), static_cast<std::uint32_t>(streamBytes))
      .Build();
}

ProcessResult Write(const TempDir& dir, const std::vector<std::string>& options, const std::string& name) {
  std::vector<std::string> args{"write"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(name);
  ProcessOptions where;
  where.cwd = dir.Path();
  return RunProcess(kCli, args, where);
}

struct Track {
  std::string name;
  std::size_t streamBytes;
  std::uint32_t seed;
  std::string title() const { return "New " + name; }
};

// A writer that waits more than a second for its turn says so, which a busy machine may
// make any writer do; anything else on stderr is a fault.
std::string WithoutWaitingNotices(const std::string& err) {
  std::string kept;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    if (line.find(": waiting for another writer of this folder") == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

TEST(ParallelWriteTest, EightWritersAtATimeEachLeaveTheirFileNewAndNothingBehind) {
  TempDir dir;
  std::vector<Track> tracks;
  for (int i = 0; i < 24; ++i) {
    Track track{"track" + std::to_string(i) + ".vqf", (1 + i % 6) * kMiB + 17 * i,
                static_cast<std::uint32_t>(i + 1)};
    dir.Write(track.name, Song("Old", "Author", track.streamBytes, track.seed));
    tracks.push_back(track);
  }

  std::atomic<std::size_t> next{0};
  std::vector<ProcessResult> results(tracks.size());
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 8; ++writer) {
    writers.emplace_back([&] {
      for (std::size_t i = next++; i < tracks.size(); i = next++)
        results[i] = Write(dir, {"--title=" + tracks[i].title()}, tracks[i].name);
    });
  }
  for (auto& writer : writers) writer.join();

  std::vector<std::string> names;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const Track& track = tracks[i];
    EXPECT_EQ(results[i].exitCode, 0) << track.name << ": " << results[i].err;
    EXPECT_EQ(WithoutWaitingNotices(results[i].err), "") << track.name;
    EXPECT_TRUE(ReadWholeFile(dir.File(track.name)) ==
                Song(track.title(), "Author", track.streamBytes, track.seed))
        << track.name << " is not its new version";
    names.push_back(track.name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(dir.Path()), names);
}

TEST(ParallelWriteTest, TwoWritersOfOneFileBothCount) {
  const std::size_t streamBytes = 4 * kMiB;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    dir.Write("f.vqf", Song("Old", "Old author", streamBytes, 7));

    ProcessResult title;
    ProcessResult author;
    std::thread first([&] { title = Write(dir, {"--title=A"}, "f.vqf"); });
    std::thread second([&] { author = Write(dir, {"--author=B"}, "f.vqf"); });
    first.join();
    second.join();

    EXPECT_EQ(title.exitCode, 0) << title.err;
    EXPECT_EQ(author.exitCode, 0) << author.err;
    EXPECT_TRUE(ReadWholeFile(dir.File("f.vqf")) == Song("A", "B", streamBytes, 7)) << "a change was lost";
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"f.vqf"});
  }
}

pid_t StartWrite(const TempDir& dir, const std::string& name) {
  return StartProcess(kCli, {"write", "--title=Never", dir.File(name)});
}

// Leaves the ended child to be reaped.
bool Exited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

std::int64_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Stops a writer of a large file while it writes its temporary file, that is while it holds
// its turn; false when the write ended before it could be caught.
bool StopInItsTurn(const TempDir& dir, pid_t pid) {
  const std::string temp = dir.File("~temporary.vqf");
  while (SizeOf(temp) <= 0) {
    if (Exited(pid)) return false;
    std::this_thread::yield();
  }
  ::kill(pid, SIGSTOP);
  return SizeOf(temp) > 0;
}

// A folder holding big.vqf and small.vqf, and a writer of big.vqf stopped in its turn there.
struct StoppedWrite {
  std::unique_ptr<TempDir> dir;
  pid_t pid = -1;
};

// Nothing when every write of 64 MiB ended before it could be stopped in its turn.
std::optional<StoppedWrite> StopAWriteInItsTurn(const std::string& big, const std::string& small) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    auto dir = std::make_unique<TempDir>();
    dir->Write("big.vqf", big);
    dir->Write("small.vqf", small);
    const pid_t pid = StartWrite(*dir, "big.vqf");
    if (StopInItsTurn(*dir, pid)) return StoppedWrite{std::move(dir), pid};
    ::kill(pid, SIGKILL);
    WaitForProcess(pid);
  }
  return std::nullopt;
}

TEST(ParallelWriteTest, AWriterKilledInItsTurnHoldsNobodyUp) {
  const std::string big = Song("Old", "Author", 64 * kMiB, 3);
  const std::string small = Song("Old", "Author", kMiB, 4);
  const std::optional<StoppedWrite> killed = StopAWriteInItsTurn(big, small);
  if (!killed) GTEST_SKIP() << "every write of 64 MiB ended before it could be stopped in its turn";
  const TempDir& dir = *killed->dir;

  ProcessResult next;
  std::thread waiting([&] { next = Write(dir, {"--title=New"}, "small.vqf"); });
  ::kill(killed->pid, SIGKILL);
  WaitForProcess(killed->pid);
  waiting.join();

  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_TRUE(ReadWholeFile(dir.File("big.vqf")) == big) << "the killed writer's file is not whole";
  EXPECT_TRUE(ReadWholeFile(dir.File("small.vqf")) == Song("New", "Author", kMiB, 4));
  // The killed writer's leftover served the next writer and went with its rename.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"big.vqf", "small.vqf"}));
}

// Someone pressed Ctrl+Z on a long write: a writer of another file of that folder waits only
// as long as it asks, hears once who it waits for, and writes nothing.
TEST(ParallelWriteTest, AWriterStoppedInItsTurnHoldsOthersOnlyAsLongAsTheyAsk) {
  const std::string big = Song("Old", "Author", 64 * kMiB, 3);
  const std::string small = Song("Old", "Author", kMiB, 4);
  const std::optional<StoppedWrite> stopped = StopAWriteInItsTurn(big, small);
  if (!stopped) GTEST_SKIP() << "every write of 64 MiB ended before it could be stopped in its turn";
  const TempDir& dir = *stopped->dir;
  std::vector<std::optional<pid_t>> notices;
  std::vector<std::string> failures;
  BatchCallbacks callbacks;
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure) {
    failures.push_back(FailureMessage(name, reason));
  };
  BatchOptions options;
  options.Waiting.Limit = std::chrono::milliseconds(1300);
  options.Waiting.Notice = [&](const std::string&, std::optional<pid_t> holder) {
    notices.push_back(holder);
  };
  TagEdits edits;
  edits.Title = {true, "New"};

  const int failed = WriteBatch(dir.Path(), {"small.vqf"}, edits, callbacks, options);
  ::kill(stopped->pid, SIGCONT);
  const int stoppedExit = WaitForProcess(stopped->pid);

  EXPECT_EQ(failed, 1);
  EXPECT_EQ(failures, std::vector<std::string>{"Error in small.vqf - Timed out waiting for another writer"});
  EXPECT_EQ(notices, std::vector<std::optional<pid_t>>{stopped->pid});
  EXPECT_TRUE(ReadWholeFile(dir.File("small.vqf")) == small);
  // Let go on, the stopped writer finishes its own file.
  EXPECT_EQ(stoppedExit, 0);
  EXPECT_TRUE(ReadWholeFile(dir.File("big.vqf")) == Song("Never", "Author", 64 * kMiB, 3));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"big.vqf", "small.vqf"}));
}

}  // namespace
}  // namespace belvane::testing
