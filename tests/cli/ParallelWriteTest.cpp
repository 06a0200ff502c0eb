// Several `belvane-cli write` processes at once in one folder: they take turns on the folder,
// so no file is lost, mixed with another or swapped, every change counts, a writer killed in
// its turn holds nobody up, and one stopped in its turn holds others only as long as they ask.
// With `apply`, `rename` and `show` among them, every file ends as one writer left it.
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

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <set>
#include <utility>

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

// `err` without the lines that hold any of `kinds`.
std::string Without(const std::string& err, const std::vector<std::string>& kinds) {
  std::string kept;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    if (std::none_of(kinds.begin(), kinds.end(),
                     [&](const std::string& kind) { return line.find(kind) != std::string::npos; }))
      kept += line;
    start = end;
  }
  return kept;
}

// A writer that waits more than a second for its turn says so, which a busy machine may
// make any writer do; anything else on stderr is a fault.
constexpr const char* kWaitingNotice = ": waiting for another writer of this folder";

std::string WithoutWaitingNotices(const std::string& err) { return Without(err, {kWaitingNotice}); }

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

ProcessResult InFolder(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& input = "") {
  ProcessOptions where;
  where.cwd = dir.Path();
  where.input = input;
  return RunProcess(kCli, args, where);
}

// A song known by its track, which no job changes, and its stream.
std::string Numbered(const std::string& title, const std::string& author, int number) {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("AUTH", author)
      .Add("TRCK", "A" + std::to_string(10 + number))
      .Data(PatternBytes(4096, static_cast<std::uint32_t>(number + 1)), 4096)
      .Build();
}

// The lines of `err` that are not about waiting for a turn or a file another job renamed away.
std::string Unforeseen(const std::string& err) { return Without(err, {kWaitingNotice, ": File not found"}); }

// 64 jobs at once over one folder, each over every file: `write -r` of a title and an author
// of its own, `apply` of what `show --json` printed with a title of its own (the author as it
// read it), `rename -r` by track and title, and `show -r`. Whatever the order, each file is
// whole and exactly what one job wrote (never one job's title with another's author), and
// bears a name made of its own track.
TEST(ParallelWriteTest, SixtyFourWritersOfFourKindsLeaveEachFileAsOneOfThemWroteIt) {
  constexpr int kFiles = 12;
  constexpr int kJobs = 64;
  TempDir dir;
  for (int i = 0; i < kFiles; ++i)
    dir.Write("A" + std::to_string(10 + i) + ".vqf", Numbered("Old", "Old", i));

  // Each version a job may leave, by track: title and author.
  std::mutex mutex;
  std::map<std::string, std::set<std::pair<std::string, std::string>>> versions;
  std::vector<std::string> faults;
  const auto note = [&](const std::string& what, const ProcessResult& result, int worst) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (result.exitCode < 0 || result.exitCode > worst || !Unforeseen(result.err).empty())
      faults.push_back(what + " exited " + std::to_string(result.exitCode) + ": " + result.err);
  };
  std::vector<std::thread> jobs;
  for (int job = 0; job < kJobs; ++job) {
    jobs.emplace_back([&, job] {
      const std::string own = std::to_string(job);
      switch (job % 4) {
        case 0: {
          {
            const std::lock_guard<std::mutex> lock(mutex);
            for (int i = 0; i < kFiles; ++i)
              versions["A" + std::to_string(10 + i)].emplace("W" + own, "W" + own);
          }
          return note("write", InFolder(dir, {"write", "-r", "--title=W" + own, "--author=W" + own, "."}), 1);
        }
        case 1: {
          const ProcessResult shown = InFolder(dir, {"show", "--json", "-r", "."});
          nlohmann::json objects = nlohmann::json::parse(shown.out);
          for (auto& object : objects) {
            object["title"] = "A" + own;
            const std::lock_guard<std::mutex> lock(mutex);
            if (object.contains("track"))
              versions[object["track"].get<std::string>()].emplace("A" + own,
                                                                   object["author"].get<std::string>());
          }
          return note("apply", InFolder(dir, {"apply"}, objects.dump()), 1);
        }
        case 2:
          return note("rename", InFolder(dir, {"rename", "-r", "--to=%{track} %{title}", "."}), 1);
        default:
          return note("show", InFolder(dir, {"show", "-r", "."}), 1);
      }
    });
  }
  for (auto& job : jobs) job.join();

  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  const std::vector<std::string> names = Names(dir.Path());
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles)) << ::testing::PrintToString(names);
  std::set<int> found;
  for (const std::string& name : names) {
    const std::string bytes = ReadWholeFile(dir.File(name));
    bool known = false;
    for (int i = 0; i < kFiles && !known; ++i) {
      const std::string track = "A" + std::to_string(10 + i);
      for (const auto& [title, author] : versions[track])
        known = known || bytes == Numbered(title, author, i);
      if (!known && bytes != Numbered("Old", "Old", i)) continue;
      known = true;
      found.insert(i);
      EXPECT_EQ(name.substr(0, track.size()), track) << name << " is named by another file's tags";
    }
    EXPECT_TRUE(known) << name << " is no job's version of any file";
  }
  EXPECT_EQ(found.size(), static_cast<std::size_t>(kFiles));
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
  options.Directory = dir.Path();
  options.Waiting.Limit = std::chrono::milliseconds(1300);
  options.Waiting.Notice = [&](const std::string&, const std::optional<LockHolder>& holder) {
    notices.push_back(holder ? std::optional<pid_t>(holder->Process) : std::nullopt);
  };
  TagEdits edits;
  edits.Title = {true, "New"};

  const int failed = WriteBatch(EntriesWith({"small.vqf"}, edits), callbacks, options);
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
