// Benchmarks 14 and 15: the pool of readers and the writes across folders. show -r of a tree
// of small files against 16 threads reading the first 4 KiB of each in the same order, and
// with --jobs=1 against the companion before the pool; write -r over a tree of album folders
// with the default against --jobs=1.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Caches.h"
#include "bench/Fixtures.h"
#include "bench/Limits.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/Spawn.h"
#include "bench/WorkDir.h"

namespace belvane::bench {
namespace {

struct Settings : CommonOptions {
  std::vector<int> only;
  int treeFiles = 100000;
  int treeFolders = 1000;
  int writeFiles = 10000;
  int writeFolders = 1000;
  // The companion before the pool, for --jobs=1's row; that row is skipped without it.
  std::string before;
};

constexpr double kTreeGoal = 2.0;
// With the files on the disk, not in the page cache, the reads are the time.
constexpr double kColdTreeGoal = 1.3;
constexpr double kOneJobGoal = 1.0;
constexpr double kWriteGoal = 0.35;
constexpr int kThreads = 16;
constexpr std::size_t kHead = 4096;
// Timed seconds each write benchmark may take, both sides together, beyond its first round.
constexpr double kWriteBudget = 120;

// `files` files spread over `folders` folders of the tree at `root`, named from `root` in the
// order the walk takes them (folders and names sort alike in every language).
std::vector<std::string> MakeTree(const std::string& root, int files, int folders) {
  std::vector<std::string> paths;
  const int each = std::max(1, files / folders);
  for (int folder = 0; folder < folders; ++folder) {
    char name[32];
    std::snprintf(name, sizeof name, "album%05d", folder);
    const std::string path = root + "/" + name;
    if (::mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path);
    for (const std::string& file : WriteVqfSet(path, each, 1000))
      paths.push_back(std::string(name) + "/" + file);
  }
  return paths;
}

// The first 4 KiB of each file read by 16 threads, each taking the next file in order.
void ShowTree(const Settings& settings, const WorkDir& work) {
  const std::string root = work.Folder("tree");
  const std::vector<std::string> paths = MakeTree(root, settings.treeFiles, settings.treeFolders);
  const std::string count = std::to_string(paths.size());
  const std::vector<std::string> show{"show", "-r", "--jsonl", "."};
  const auto pooled = Alternate(
      settings.runs, [&] { RunOrFail(settings.cli, show, root); },
      [&] { ReadHeadsInThreads(root, paths, kHead, kThreads); });
  PrintRatioRow("14a. show -r --jsonl of " + count + " small files in " +
                    std::to_string(settings.treeFolders) + " folders, warm",
                "belvane-cli show", "16 threads reading 4 KiB each", pooled, kTreeGoal);
  const std::string cold = "14c. the same, cold cache";
  if (const std::optional<std::string> why = WhyCachesStayWarm()) {
    PrintRow({cold, "-", "-", "-", "ratio <= " + FormatRatio(kColdTreeGoal), false}, "skipped: " + *why);
  } else {
    const auto onDisk =
        AlternateTimed(settings.runs, OnColdCaches([&] { RunOrFail(settings.cli, show, root); }),
                       OnColdCaches([&] { ReadHeadsInThreads(root, paths, kHead, kThreads); }));
    PrintRatioRow(cold, "belvane-cli show", "16 threads reading 4 KiB each", onDisk, kColdTreeGoal);
  }
  const std::string oneJob = "14b. the same with --jobs=1";
  if (settings.before.empty()) {
    PrintRow({oneJob, "-", "-", "-", "ratio <= " + FormatRatio(kOneJobGoal), false},
             "skipped: no --before companion given");
    return;
  }
  const std::vector<std::string> showOne{"show", "-r", "--jsonl", "--jobs=1", "."};
  const auto alone = Alternate(
      settings.runs, [&] { RunOrFail(settings.cli, showOne, root); },
      [&] { RunOrFail(settings.before, show, root); });
  PrintRatioRow(oneJob, "belvane-cli show --jobs=1", "belvane-cli before the pool", alone, kOneJobGoal);
}

void WriteTree(const Settings& settings, const WorkDir& work) {
  const std::string root = work.Folder("albums");
  const std::vector<std::string> paths = MakeTree(root, settings.writeFiles, settings.writeFolders);
  // Each round gives a new author, so every file is written.
  int round = 0;
  const auto writeWith = [&](const std::vector<std::string>& jobs) {
    std::vector<std::string> args{"write", "-q", "-r", "--author=X" + std::to_string(round++)};
    args.insert(args.end(), jobs.begin(), jobs.end());
    args.push_back(".");
    RunOrFail(settings.cli, args, root);
  };
  const auto pairing = AlternateWithin(
      settings.runs, kWriteBudget, [&] { writeWith({}); }, [&] { writeWith({"--jobs=1"}); });
  const std::string name = "15. write -r --author=X of " + std::to_string(paths.size()) + " small files in " +
                           std::to_string(settings.writeFolders) + " folders";
  if (!pairing) throw std::runtime_error("write -r ran over its time");
  PrintRatioRow(name, "belvane-cli write", "belvane-cli write --jobs=1", *pairing, kWriteGoal);
}

}  // namespace
}  // namespace belvane::bench

int main(int argc, char** argv) {
  using namespace belvane::bench;
  Settings settings;
  CLI::App app{"Times belvane-cli's pool of readers and its writes across folders, and prints Markdown rows.",
               "pool_bench"};
  AddCommonOptions(app, settings);
  app.add_option("--only", settings.only, "benchmark numbers to run (14, 15)")->check(CLI::Range(14, 15));
  AddSizeOption(app, "--tree-files", settings.treeFiles, "files shown in benchmark 14");
  AddSizeOption(app, "--tree-folders", settings.treeFolders, "folders they are in");
  AddSizeOption(app, "--write-files", settings.writeFiles, "files written in benchmark 15");
  AddSizeOption(app, "--write-folders", settings.writeFolders, "folders they are in");
  app.add_option("--before", settings.before, "belvane-cli before the pool, for --jobs=1's row");
  CLI11_PARSE(app, argc, argv);

  return RunInWorkDir("pool_bench", settings.workRoot, [&](const WorkDir& work) {
    if (Chosen(settings.only, 14)) ShowTree(settings, work);
    if (Chosen(settings.only, 15)) WriteTree(settings, work);
  });
}
