// Benchmarks 1 to 3: belvane-cli's write and show against what the disk allows.

#include <stdexcept>

#include "bench/Fixtures.h"
#include "bench/Goals.h"
#include "bench/Limits.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/RoundTitles.h"
#include "bench/Spawn.h"
#include "bench/WorkDir.h"

namespace belvane::bench {
namespace {

struct Settings : CommonOptions {
  std::vector<int> only;
  int bigMiB = 256;
  int batchFiles = 300;
  int smallFiles = 10000;
};

void RunCli(const Settings& settings, const std::vector<std::string>& args, const std::string& folder) {
  RunOrFail(settings.cli, args, folder);
}

// Both sides rewrite the same file, so they face the same size and the same disk. The titles
// object outlives the rounds because RequireWritten needs it afterwards to check the file.
void RewriteOneBigFile(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("big");
  const std::string path = folder + "/big.vqf";
  // Widened before the multiplication: 256 MiB is 268 435 456 bytes, but 4096 MiB would no longer
  // fit in 32 bits.
  WriteVqf(path, static_cast<std::uint64_t>(settings.bigMiB) * kMiB);
  RoundTitles titles;
  const auto pairing = Alternate(
      settings.runs,
      [&] {
        RunCli(settings, {"write", titles.Option(), "big.vqf"}, folder);
      },
      [&] { SafeCopyInPlace(path); });
  RequireWritten(path, titles);
  PrintRatioRow("1. rewrite of one " + std::to_string(settings.bigMiB) + " MiB file", "belvane-cli write",
                "safe copy", pairing, 1.2);
}

// One call of the program gets all the names, so a round pays for a single process start however
// many files there are.
void RewriteBatch(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("batch");
  const auto names = WriteVqfSet(folder, settings.batchFiles, kMiB);
  // The child runs inside the folder and takes bare names; the copies run in this process, whose
  // working directory stays as it was, and need the folder in front.
  const auto paths = PathsOf(folder, names);
  RoundTitles titles;
  const auto pairing = Alternate(
      settings.runs,
      [&] {
        RunCli(settings, Prefixed({"write", titles.Option()}, names), folder);
      },
      [&] {
        for (const auto& path : paths) SafeCopyInPlace(path);
      });
  // Each file is checked, not just one of them, and before the row is printed.
  for (const auto& path : paths) RequireWritten(path, titles);
  PrintRatioRow("2. batch of " + std::to_string(settings.batchFiles) + " files of 1 MiB, one call",
                "belvane-cli write", "safe copy of each", pairing, 1.2);
}

void InspectManySmallFiles(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("small");
  // The files are asked for at 1000 bytes, well under the 4096 the other side reads from each
  // head.
  const auto names = WriteVqfSet(folder, settings.smallFiles, 1000);
  const auto pairing = Alternate(
      settings.QuickRuns(),
      [&] {
        RunCli(settings, Prefixed({"show", "--json"}, names), folder);
      },
      [&] { ReadHeads(folder, names, 4096); });
  PrintRatioRow("3. inspection of " + std::to_string(settings.smallFiles) + " small files, one call",
                "belvane-cli show --json", kHeadsLimit, pairing, kHeadsInspectionGoal);
}

}  // namespace
}  // namespace belvane::bench

int main(int argc, char** argv) {
  using namespace belvane::bench;
  Settings settings;
  CLI::App app{"Times belvane-cli against the disk's limit, alternating, and prints Markdown rows.",
               "cli_bench"};
  AddCommonOptions(app, settings);
  app.add_option("--only", settings.only, "benchmark numbers to run (1, 2, 3)")->check(CLI::Range(1, 3));
  AddSizeOption(app, "--big-mib", settings.bigMiB, "size of the single file");
  AddSizeOption(app, "--batch-files", settings.batchFiles, "files in the batch");
  AddSizeOption(app, "--small-files", settings.smallFiles, "files inspected");
  // Returns from main on --help or a bad option, so no scratch folder is made in those cases.
  CLI11_PARSE(app, argc, argv);

  // An exception that leaves one benchmark skips those after it and makes the exit status 1; rows
  // already printed stay.
  return RunInWorkDir("cli_bench", settings.workRoot, [&](const WorkDir& work) {
    if (Chosen(settings.only, 1)) RewriteOneBigFile(settings, work);
    if (Chosen(settings.only, 2)) RewriteBatch(settings, work);
    if (Chosen(settings.only, 3)) InspectManySmallFiles(settings, work);
  });
}
