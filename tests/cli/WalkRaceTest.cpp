// A walk raced by whoever owns a sub-folder of the tree: a thread swaps that folder with a
// link to a folder outside the tree (renameat2 with RENAME_EXCHANGE) as fast as it can while
// show, write, apply and rename work, round after round. Nothing outside is ever read, written
// or renamed, and no name or title of it shows in any output. The outside folder holds files of
// the very names the sub-folder holds, so any look-up led astray at any moment finds one, and
// the link is another user's, as it would be in a shared tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileVersion.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {
namespace {

// The companion raced; BELVANE_RACED_CLI names another build of it, to see these races catch
// a walk that looks its paths up again.
const char* const kCli =
    std::getenv("BELVANE_RACED_CLI") ? std::getenv("BELVANE_RACED_CLI") : BELVANE_CLI_PATH;
constexpr int kSongs = 6;
// The link's owner: neither root nor whoever runs the test, as another user of the tree.
constexpr uid_t kLinkOwner = 4242;
// What no output may ever hold: the outside folder's name, its title and its own file's name.
const std::vector<std::string> kOutsideWords{"elsewhere", "OUTSIDE", "SECRET"};

std::string Song(int number) { return "song" + std::to_string(number) + ".vqf"; }
std::string InsideTitle(int number) { return "inside " + std::to_string(number); }

// Exchanges two entries of a folder for as long as it lives, then leaves them as they were.
class Swapper {
 public:
  Swapper(int folder, std::string first, std::string second)
      : folder_(folder), first_(std::move(first)), second_(std::move(second)), thread_([this] { Run(); }) {}
  ~Swapper() {
    stop_ = true;
    thread_.join();
    if (swaps_ % 2 == 1) Exchange();
  }

  long Swaps() const { return swaps_; }

 private:
  void Run() {
    while (!stop_)
      if (Exchange()) ++swaps_;
  }
  bool Exchange() const {
    return ::renameat2(folder_, first_.c_str(), folder_, second_.c_str(), RENAME_EXCHANGE) == 0;
  }

  const int folder_;
  const std::string first_;
  const std::string second_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

class WalkRace : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"tree", "tree/sub", "elsewhere"})
      ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0755), 0);
    dir.Write("tree/first.vqf", SampleVqf("top"));
    for (int number = 0; number < kSongs; ++number) {
      dir.Write("tree/sub/" + Song(number), SampleVqf(InsideTitle(number)));
      WriteAged(dir, "elsewhere/" + Song(number), SampleVqf("OUTSIDE"));
    }
    WriteAged(dir, "elsewhere/SECRET.vqf", SampleVqf("SECRET"));
    ASSERT_EQ(::symlink("../elsewhere", dir.File("tree/link").c_str()), 0);
    ASSERT_EQ(::lchown(dir.File("tree/link").c_str(), kLinkOwner, kLinkOwner), 0);
    tree_ = ::open(dir.File("tree").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(tree_, 0);
    for (const std::string& name : Names(dir.File("elsewhere")))
      outside_.emplace(name, FileVersionOf(dir.File("elsewhere/" + name)));
  }
  void TearDown() override { ::close(tree_); }

  // Runs the command of each round while the sub-folder and the link swap places; `after`
  // sees what it printed once they are back where they were.
  void Race(int rounds, const std::function<ProcessResult(int round)>& command,
            const std::function<void(int round, const ProcessResult&)>& after) {
    long swaps = 0;
    for (int round = 0; round < rounds; ++round) {
      ProcessResult result;
      {
        const Swapper swapper(tree_, "sub", "link");
        result = command(round);
        swaps += swapper.Swaps();
      }
      SCOPED_TRACE("round " + std::to_string(round));
      for (const std::string& word : kOutsideWords) {
        EXPECT_EQ(result.out.find(word), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find(word), std::string::npos) << result.err;
      }
      after(round, result);
      ExpectOutsideUntouched();
      if (::testing::Test::HasFailure()) return;
    }
    // The rounds raced something: the folders did swap while the commands ran.
    EXPECT_GT(swaps, rounds);
  }

  void ExpectOutsideUntouched() const {
    EXPECT_EQ(Names(dir.File("elsewhere")).size(), outside_.size());
    for (const auto& [name, version] : outside_)
      EXPECT_EQ(FileVersionOf(dir.File("elsewhere/" + name)), version) << name;
  }

  std::string Tree() const { return dir.File("tree"); }

  TempDir dir;
  int tree_ = -1;
  std::map<std::string, FileVersion> outside_;
};

TEST_F(WalkRace, ShowListsAndReadsNothingOutside) {
  Race(
      60,
      [&](int) {
        return RunProcess(kCli, {"show", "-r", "--jsonl", Tree()});
      },
      [&](int, const ProcessResult& shown) {
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_NE(shown.out.find("\"title\": \"top\""), std::string::npos) << shown.out;
      });
}

TEST_F(WalkRace, WriteWritesNothingOutside) {
  Race(
      15,
      [&](int round) {
        return RunProcess(kCli, {"write", "-r", "--author=round " + std::to_string(round), Tree()});
      },
      [&](int round, const ProcessResult&) {
        const ProcessResult top = RunProcess(kCli, {"show", "--jsonl", Tree() + "/first.vqf"});
        EXPECT_EQ(nlohmann::json::parse(top.out)["author"], "round " + std::to_string(round));
      });
}

TEST_F(WalkRace, ApplyOfAWalksJsonWritesNothingOutside) {
  const ProcessResult walked = RunProcess(kCli, {"show", "-r", "--jsonl", Tree()});
  ASSERT_EQ(walked.exitCode, 0) << walked.err;
  std::vector<nlohmann::json> objects;
  std::istringstream lines(walked.out);
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), std::size_t{kSongs + 1});
  Race(
      15,
      [&](int round) {
        ProcessOptions input;
        for (nlohmann::json object : objects) {
          object["author"] = "round " + std::to_string(round);
          input.input += object.dump() + "\n";
        }
        return RunProcess(kCli, {"apply", "-"}, input);
      },
      [&](int round, const ProcessResult& applied) {
        EXPECT_NE(applied.out.find("written " + Tree() + "/first.vqf\n"), std::string::npos) << applied.out;
        const ProcessResult top = RunProcess(kCli, {"show", "--jsonl", Tree() + "/first.vqf"});
        EXPECT_EQ(nlohmann::json::parse(top.out)["author"], "round " + std::to_string(round));
      });
}

TEST_F(WalkRace, RenameRenamesNothingOutside) {
  Race(
      15,
      [&](int) {
        return RunProcess(kCli, {"rename", "-r", "--to=%{title}", Tree()});
      },
      [&](int, const ProcessResult& renamed) {
        EXPECT_NE(renamed.out.find("renamed " + Tree() + "/first.vqf -> " + Tree() + "/top.vqf\n"),
                  std::string::npos)
            << renamed.out;
        // Each song back under its own name for the next round.
        ASSERT_EQ(::rename(dir.File("tree/top.vqf").c_str(), dir.File("tree/first.vqf").c_str()), 0);
        for (int number = 0; number < kSongs; ++number) {
          const std::string renamedTo = dir.File("tree/sub/" + InsideTitle(number) + ".vqf");
          if (::access(renamedTo.c_str(), F_OK) != 0) continue;
          ASSERT_EQ(::rename(renamedTo.c_str(), dir.File("tree/sub/" + Song(number)).c_str()), 0);
        }
      });
}

}  // namespace
}  // namespace belvane::testing
