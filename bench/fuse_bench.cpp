// Benchmark 12: belvane-cli show through a file system that answers each request 1 ms late
// (bench/slow_fs.c), once with requests overlapping, as on a network share, and once one at
// a time, as on a slow stick.
#include <optional>
#include <stdexcept>

#include "bench/Fixtures.h"
#include "bench/Limits.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/SlowMount.h"
#include "bench/Spawn.h"
#include "bench/WorkDir.h"

namespace belvane::bench {
namespace {

struct Settings : CommonOptions {
  std::string slowFs = BELVANE_SLOW_FS_PATH;
  int files = 4000;
};

constexpr int kReaderThreads = 16;
constexpr double kOverlappingGoal = 1.3;
// Timed seconds each side may take, both together, beyond its first round: a round of one
// request at a time takes about half a minute.
constexpr double kBudget = 60;

std::string Mode(Requests requests) {
  return requests == Requests::Overlapping ? "requests overlapping" : "one request at a time";
}

std::string Benchmark(const Settings& settings, Requests requests) {
  return std::string(requests == Requests::Overlapping ? "12a" : "12b") + ". inspection of " +
         std::to_string(settings.files) + " small files through FUSE, 1 ms a request, " + Mode(requests);
}

void InspectThroughSlowMount(const Settings& settings, const WorkDir& work, const std::string& folder,
                             const std::vector<std::string>& names, Requests requests) {
  const std::string mountPoint =
      work.Folder(requests == Requests::Overlapping ? "overlapping" : "one-at-a-time");
  const SlowMount mount(settings.slowFs, folder, mountPoint, requests);
  const auto show = Prefixed({"show", "--jsonl"}, names);
  const auto subject = [&] { RunOrFail(settings.cli, show, mountPoint); };
  if (requests == Requests::Overlapping) {
    const auto pairing = AlternateWithin(settings.runs, kBudget, subject, [&] {
      ReadHeadsInThreads(mountPoint, names, 4096, kReaderThreads);
    });
    PrintRatioRow(Benchmark(settings, requests), "belvane-cli show --jsonl",
                  std::to_string(kReaderThreads) + " threads, first 4 KiB of each", pairing.value(),
                  kOverlappingGoal);
    return;
  }
  // Its goal is to be no slower than before the inspection could overlap: this row's ratio,
  // as the run before that gave it, is what later runs are held to.
  const auto pairing =
      AlternateWithin(settings.runs, kBudget, subject, [&] { ReadHeads(mountPoint, names, 4096); });
  PrintRow(
      {Benchmark(settings, requests), "belvane-cli show --jsonl " + FormatSeconds(pairing->SubjectMedian()),
       "one reader, first 4 KiB of each " + FormatSeconds(pairing->LimitMedian()),
       "ratio " + FormatRatio(pairing->Ratio()), "no slower than before", false},
      "baseline");
}

}  // namespace
}  // namespace belvane::bench

int main(int argc, char** argv) {
  using namespace belvane::bench;
  Settings settings;
  CLI::App app{"Times belvane-cli through a slow FUSE file system, and prints Markdown rows.", "fuse_bench"};
  AddCommonOptions(app, settings);
  app.add_option("--slow-fs", settings.slowFs, "the FUSE file system that answers 1 ms late")
      ->capture_default_str();
  AddSizeOption(app, "--files", settings.files, "files inspected through it");
  CLI11_PARSE(app, argc, argv);

  if (const auto why = WhyNoSlowMount(settings.slowFs)) {
    for (const auto requests : {Requests::Overlapping, Requests::OneAtATime})
      PrintRow({Benchmark(settings, requests), "-", "-", "-", "-", false}, "skipped: " + *why);
    return 0;
  }
  return RunInWorkDir("fuse_bench", settings.workRoot, [&](const WorkDir& work) {
    const std::string folder = work.Folder("files");
    const auto names = WriteVqfSet(folder, settings.files, 1000);
    InspectThroughSlowMount(settings, work, folder, names, Requests::Overlapping);
    InspectThroughSlowMount(settings, work, folder, names, Requests::OneAtATime);
  });
}
