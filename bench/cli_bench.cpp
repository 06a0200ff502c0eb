// Benchmarks 1 to 3: belvane-cli's write and show against what the disk allows.

#include <stdexcept>

#include "bench/Fixtures.h"
#include "bench/Limits.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/Spawn.h"
#include "bench/WorkDir.h"
#include "vqf/HeaderSummary.h"

namespace belvane::bench {
namespace {

// Inherits the shared options so that AddCommonOptions can fill them in directly. An empty only
// means that all benchmarks run.
struct Settings : CommonOptions {
  std::vector<int> only;
  int bigMiB = 256;
  int batchFiles = 300;
  int smallFiles = 10000;
};

constexpr std::uint64_t kMiB = 1 << 20;

// A title no round has written yet: write leaves a file that already holds its tags alone,
// so a round that wrote the title before it would time nothing.
class RoundTitles {
 public:
  // Moves to a new title on each call, starting with "Round 1"; Last repeats the latest one
  // without moving on.
  std::string Next() { return "Round " + std::to_string(++round_); }
  std::string Option() { return "--title=" + Next(); }
  std::string Last() const { return "Round " + std::to_string(round_); }

 private:
  int round_ = 0;
};

// Raises unless the file holds the title the last round wrote, so a run in which a write
// did nothing never passes for a fast one.
void RequireWritten(const std::string& path, const RoundTitles& titles) {
  HeaderSummary summary;
  InspectHeader(path, summary);
  // The header is read back from disk, so this also catches a write that exited with 0 but left an
  // older title.
  if (summary.Title != titles.Last()) throw std::runtime_error(path + " was not written");
}

void RunCli(const Settings& settings, const std::vector<std::string>& args, const std::string& folder) {
  RunOrFail(settings.cli, args, folder);
}

// The program under test gets bare names and runs inside the folder, while SafeCopyInPlace runs in
// this process and needs the folder in front.
std::vector<std::string> PathsOf(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const auto& name : names) paths.push_back(folder + "/" + name);
  return paths;
}

void RewriteOneBigFile(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("big");
  const std::string path = folder + "/big.vqf";
  WriteVqf(path, static_cast<std::uint64_t>(settings.bigMiB) * kMiB);
  RoundTitles titles;
  // Both functions refer to local variables, which is fine because Alternate has finished with
  // them when it returns.
  const auto pairing = Alternate(
      settings.runs,
      [&] {
        // The title is made inside the timed work, so the warm-up round gets a new one too. With 7
        // runs the file ends at "Round 8".
        RunCli(settings, {"write", titles.Option(), "big.vqf"}, folder);
      },
      [&] { SafeCopyInPlace(path); });
  // The safe copy keeps the file's bytes, so the last title is still there whichever side ran
  // last.
  RequireWritten(path, titles);
  PrintRatioRow("1. rewrite of one " + std::to_string(settings.bigMiB) + " MiB file", "belvane-cli write",
                "safe copy", pairing, 1.2);
}

void RewriteBatch(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("batch");
  const auto names = WriteVqfSet(folder, settings.batchFiles, kMiB);
  const auto paths = PathsOf(folder, names);
  RoundTitles titles;
  const auto pairing = Alternate(
      settings.runs,
      [&] {
        // One title serves the whole batch, since all names go to a single process.
        RunCli(settings, Prefixed({"write", titles.Option()}, names), folder);
      },
      [&] {
        // Each file is synced and renamed before the next one starts, so this side pays for one
        // fsync per file.
        for (const auto& path : paths) SafeCopyInPlace(path);
      });
  // Checks each file, so a batch that left some of them unwritten does not pass.
  for (const auto& path : paths) RequireWritten(path, titles);
  PrintRatioRow("2. batch of " + std::to_string(settings.batchFiles) + " files of 1 MiB, one call",
                "belvane-cli write", "safe copy of each", pairing, 1.2);
}

void InspectManySmallFiles(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("small");
  const auto names = WriteVqfSet(folder, settings.smallFiles, 1000);
  // Neither side changes the files, so rounds can repeat without new titles. The default of 7 runs
  // becomes 21 rounds here.
  const auto pairing = Alternate(
      settings.QuickRuns(),
      [&] {
        RunCli(settings, Prefixed({"show", "--json"}, names), folder);
      },
      [&] { ReadHeads(folder, names, 4096); });
  PrintRatioRow("3. inspection of " + std::to_string(settings.smallFiles) + " small files, one call",
                "belvane-cli show --json", "first 4 KiB of each", pairing, 2.0);
}

}  // namespace
}  // namespace belvane::bench

int main(int argc, char** argv) {
  using namespace belvane::bench;
  Settings settings;
  CLI::App app{"Times belvane-cli against the disk's limit, alternating, and prints Markdown rows.",
               "cli_bench"};
  // The options keep references to the fields of settings, so settings must outlive the parse and
  // holds the final values only after it.
  AddCommonOptions(app, settings);
  app.add_option("--only", settings.only, "benchmark numbers to run (1, 2, 3)")->check(CLI::Range(1, 3));
  AddSizeOption(app, "--big-mib", settings.bigMiB, "size of the single file");
  AddSizeOption(app, "--batch-files", settings.batchFiles, "files in the batch");
  AddSizeOption(app, "--small-files", settings.smallFiles, "files inspected");
  // This macro returns from main itself on --help or a bad option, before a scratch folder is
  // made.
  CLI11_PARSE(app, argc, argv);

  // The chosen benchmarks run in number order, whatever order --only gave, each in its own
  // subfolder. An exception in one skips those after it and makes the exit status 1.
  return RunInWorkDir("cli_bench", settings.workRoot, [&](const WorkDir& work) {
    if (Chosen(settings.only, 1)) RewriteOneBigFile(settings, work);
    if (Chosen(settings.only, 2)) RewriteBatch(settings, work);
    if (Chosen(settings.only, 3)) InspectManySmallFiles(settings, work);
  });
}
