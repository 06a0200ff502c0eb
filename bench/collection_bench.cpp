// Benchmarks 5 and 6: belvane-cli at the size of a whole collection, show and apply over
// many files.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <tuple>

#include "bench/Fixtures.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/Spawn.h"
#include "bench/WorkDir.h"

namespace belvane::bench {
namespace {

struct Settings : CommonOptions {
  std::string showLimit = BELVANE_SHOW_LIMIT_PATH;
  std::vector<int> only;
  int collectionFiles = 100000;
  int unchangedFiles = 10000;
};

constexpr double kInspectionGoal = 1.3;
constexpr double kUnchangedGoal = 1.3;

// 100 000 names on one command line take more than the kernel leaves for arguments by
// default (a quarter of the stack limit), so the children get a larger one.
void MakeRoomForArguments() {
  constexpr rlim_t kWanted = rlim_t{64} << 20;
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kWanted) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
    ::setrlimit(RLIMIT_STACK, &limit);
  }
}

std::string Count(std::size_t count) { return std::to_string(count); }

void InspectCollection(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("collection");
  const auto names = WriteVqfSet(folder, settings.collectionFiles, 1000);
  const auto show = Prefixed({"show", "--json"}, names);
  const std::string printed = work.File("collection.json");
  WriteText(printed, OutputOf(settings.cli, show, folder));
  const auto limit = Prefixed({printed}, names);
  const auto pairing = Alternate(
      settings.runs, [&] { RunOrFail(settings.cli, show, folder); },
      [&] { RunOrFail(settings.showLimit, limit, folder); });
  PrintRatioRow("5. inspection of " + Count(names.size()) + " small files, one call",
                "belvane-cli show --json", "C, same system calls and bytes", pairing, kInspectionGoal);
}

// What shows that a file was not written: its inode and the time it last changed.
using Stamp = std::tuple<ino_t, std::int64_t, long>;

std::vector<Stamp> StampsOf(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<Stamp> stamps;
  for (const auto& name : names) {
    struct stat info {};
    if (::stat((folder + "/" + name).c_str(), &info) != 0) throw std::runtime_error("cannot stat " + name);
    stamps.emplace_back(info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  }
  return stamps;
}

// apply is given exactly what show printed, so every file is unchanged and none is written.
void ApplyUnchanged(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("unchanged");
  const auto names = WriteVqfSet(folder, settings.unchangedFiles, 1000);
  const auto show = Prefixed({"show", "--json"}, names);
  const std::string input = work.File("unchanged.json");
  WriteText(input, OutputOf(settings.cli, show, folder));
  const auto before = StampsOf(folder, names);
  const auto pairing = Alternate(
      settings.QuickRuns(),
      [&] {
        RunOrFail(settings.cli, {"apply", input}, folder);
      },
      [&] { RunOrFail(settings.cli, show, folder); });
  if (StampsOf(folder, names) != before)
    throw std::runtime_error("apply wrote a file it was given unchanged");
  PrintRatioRow("6. apply of " + Count(names.size()) + " unchanged objects, one call", "belvane-cli apply",
                "belvane-cli show --json", pairing, kUnchangedGoal);
}

bool Chosen(const Settings& settings, int number) {
  return settings.only.empty() ||
         std::find(settings.only.begin(), settings.only.end(), number) != settings.only.end();
}

}  // namespace
}  // namespace belvane::bench

int main(int argc, char** argv) {
  using namespace belvane::bench;
  Settings settings;
  CLI::App app{"Times belvane-cli on a whole collection against its limits, and prints Markdown rows.",
               "collection_bench"};
  AddCommonOptions(app, settings);
  app.add_option("--show-limit", settings.showLimit, "the C program show is held against")
      ->capture_default_str();
  app.add_option("--only", settings.only, "benchmark numbers to run (5, 6)")->check(CLI::Range(5, 6));
  app.add_option("--collection-files", settings.collectionFiles, "files inspected in benchmark 5")
      ->capture_default_str()
      ->check(CLI::Range(1, 100000));
  app.add_option("--unchanged-files", settings.unchangedFiles, "files given to apply in benchmark 6")
      ->capture_default_str()
      ->check(CLI::Range(1, 100000));
  CLI11_PARSE(app, argc, argv);

  try {
    MakeRoomForArguments();
    const WorkDir work(settings.workRoot);
    if (Chosen(settings, 5)) InspectCollection(settings, work);
    if (Chosen(settings, 6)) ApplyUnchanged(settings, work);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "collection_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
