// Benchmarks 9 to 11: belvane-cli on files of a real song's size and on a cold cache. A batch
// of writes against a copy that syncs the folder after each file, show of 3 MiB songs, and
// the inspections of benchmarks 3, 5 and 10 again with nothing cached.
#include <stdexcept>

#include "bench/Caches.h"
#include "bench/Fixtures.h"
#include "bench/Goals.h"
#include "bench/Limits.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/RoundTitles.h"
#include "bench/Shown.h"
#include "bench/Spawn.h"
#include "bench/WorkDir.h"

namespace belvane::bench {
namespace {

// The initialisers are the defaults that main's options overwrite. The sizes are file counts,
// which the row labels repeat, so a run with smaller sets still says what it measured.
struct Settings : CommonOptions {
  std::string showLimit = BELVANE_SHOW_LIMIT_PATH;
  std::vector<int> only;
  int smallBatchFiles = 300;
  int songBatchFiles = 1000;
  int songFiles = 10000;
  int smallFiles = 10000;
  int collectionFiles = 100000;
};

// Shared by 9b, 10 and 11c. The help texts in main spell out 3 MiB, so a change here has to be
// made there too.
constexpr int kSongMiB = 3;
// A batch syncs its folder once after its last file where a rename is one step on the disk,
// so it is to beat a copy that syncs the folder after every file.
constexpr double kWriteGoal = 0.9;
// Timed seconds a batch of writes may take, both sides together, beyond its first round.
constexpr double kWriteBudget = 60;

// Both sides work on the same files in turn: one belvane-cli call with every name, then a copy of
// each file in this process. Without room for the set, a skipped row takes the place of the ratio.
void WriteBatch(const Settings& settings, const WorkDir& work, const std::string& number, int files,
                int mebibytes) {
  const std::string benchmark = number + ". batch of " + Count(static_cast<std::size_t>(files)) +
                                " files of " + Count(static_cast<std::size_t>(mebibytes)) +
                                " MiB in one folder, one call";
  // Widened to 64 bits before multiplying: 1000 files of 3 MiB make the check below ask for 1001 x
  // 3 MiB = 3,148,873,728 bytes, more than a 32-bit int holds.
  const std::uint64_t fileBytes = static_cast<std::uint64_t>(mebibytes) * kMiB;
  // The set, and room for the temporary file of the one being written.
  if (const auto why = work.WhyNoRoomFor(fileBytes * static_cast<std::uint64_t>(files + 1)))
    return PrintRow({benchmark, "-", "-", "-", "ratio <= " + FormatRatio(kWriteGoal), false},
                    "skipped: " + *why);
  const std::string folder = work.Folder("batch-" + Count(static_cast<std::size_t>(mebibytes)));
  const auto names = WriteVqfSet(folder, files, fileBytes);
  // belvane-cli runs inside the folder and takes bare names. The copy and the check run in this
  // process, so they need full paths.
  const auto paths = PathsOf(folder, names);
  RoundTitles titles;
  const auto pairing = AlternateWithin(
      settings.runs, kWriteBudget,
      [&] {
        // The title is asked for inside the round, not once before it, because belvane-cli write
        // leaves a file that already holds its tags alone.
        RunOrFail(settings.cli, Prefixed({"write", titles.Option()}, names), folder);
      },
      [&] { SafeCopyEachSyncingFolder(paths); });
  // Checked outside the timed rounds and before the row is printed, with the same titles object
  // that supplied the options.
  for (const auto& path : paths) RequireWritten(path, titles);
  PrintRatioRow(benchmark, "belvane-cli write", "safe copy of each, folder synced", pairing.value(),
                kWriteGoal);
  // Gives the space back before the next batch asks whether there is room for its own set.
  work.Remove(folder);
}

// The captured output in songs.json is what show_limit replays. The default set is nominally 10000
// x 3 MiB = 30,000 MiB, but sparse files take disk space only for the blocks written to them.
Shown ShowSongs(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("songs");
  return ShowOnce(settings.cli, folder,
                  WriteSparseVqfSet(folder, settings.songFiles, static_cast<std::uint64_t>(kSongMiB) * kMiB),
                  work.File("songs.json"));
}

std::string SongsInspected(const Shown& songs) {
  return "inspection of " + Count(songs.names.size()) + " songs of " + Count(kSongMiB) + " MiB, one call";
}

// The limit's arguments are built once, outside the timed work. Both sides start one process in
// the same folder, so process start weighs on each.
void InspectSongs(const Settings& settings, const Shown& songs) {
  const auto limit = LimitArguments(songs);
  const auto pairing = Alternate(
      settings.QuickRuns(), [&] { RunOrFail(settings.cli, songs.show, songs.folder); },
      [&] { RunOrFail(settings.showLimit, limit, songs.folder); });
  PrintRatioRow("10. " + SongsInspected(songs), "belvane-cli show --json", kShowLimit, pairing,
                kInspectionGoal);
}

// Both sides start cold, so the ratio compares like with like. AlternateTimed takes the seconds
// each side returns instead of timing the call itself.
void InspectCold(const Settings& settings, const std::string& benchmark, const Work& subject,
                 const Work& limit, const std::string& limitLabel, double goal) {
  const auto pairing = AlternateTimed(settings.runs, OnColdCaches(subject), OnColdCaches(limit));
  PrintRatioRow(benchmark + ", cold cache", "belvane-cli show --json", limitLabel, pairing, goal);
}

void InspectShownCold(const Settings& settings, const std::string& benchmark, const Shown& shown) {
  const auto limit = LimitArguments(shown);
  InspectCold(
      settings, benchmark, [&] { RunOrFail(settings.cli, shown.show, shown.folder); },
      [&] { RunOrFail(settings.showLimit, limit, shown.folder); }, kShowLimit, kInspectionGoal);
}

// Benchmarks 3, 5 and 10 again, each round on caches dropped just before it.
void InspectAllCold(const Settings& settings, const WorkDir& work, const Shown& songs) {
  // 11a is held against reading the first 4 KiB of each file in this process, not against
  // show_limit, so it needs no captured output and has its own label and goal.
  const std::string smallFolder = work.Folder("small");
  const auto small = WriteVqfSet(smallFolder, settings.smallFiles, 1000);
  const auto showSmall = Prefixed({"show", "--json"}, small);
  InspectCold(
      settings, "11a. inspection of " + Count(small.size()) + " small files, one call",
      [&] { RunOrFail(settings.cli, showSmall, smallFolder); }, [&] { ReadHeads(smallFolder, small, 4096); },
      kHeadsLimit, kHeadsInspectionGoal);
  const std::string folder = work.Folder("collection");
  // Capturing the output reads the collection once, which does not favour the timed rounds because
  // the caches are dropped before each.
  const Shown collection = ShowOnce(settings.cli, folder, WriteVqfSet(folder, settings.collectionFiles, 1000),
                                    work.File("collection.json"));
  InspectShownCold(settings,
                   "11b. inspection of " + Count(collection.names.size()) + " small files, one call",
                   collection);
  InspectShownCold(settings, "11c. " + SongsInspected(songs), songs);
}

// The labels carry no counts, since the small files and the collection have not been made when
// this runs.
void SkipCold(const std::string& why) {
  for (const char* benchmark :
       {"11a. inspection of small files", "11b. inspection of a collection", "11c. inspection of songs"})
    PrintRow({std::string(benchmark) + ", cold cache", "-", "-", "-", "-", false}, "skipped: " + why);
}

}  // namespace
}  // namespace belvane::bench

int main(int argc, char** argv) {
  using namespace belvane::bench;
  Settings settings;
  CLI::App app{"Times belvane-cli on songs of a real size and on a cold cache, and prints Markdown rows.",
               "disk_bench"};
  AddCommonOptions(app, settings);
  app.add_option("--show-limit", settings.showLimit, "the C program show is held against")
      ->capture_default_str();
  app.add_option("--only", settings.only, "benchmark numbers to run (9, 10, 11)")->check(CLI::Range(9, 11));
  AddSizeOption(app, "--small-batch-files", settings.smallBatchFiles,
                "files of 1 MiB written in benchmark 9a");
  AddSizeOption(app, "--song-batch-files", settings.songBatchFiles, "files of 3 MiB written in benchmark 9b");
  AddSizeOption(app, "--song-files", settings.songFiles, "songs of 3 MiB inspected in benchmarks 10 and 11c");
  AddSizeOption(app, "--small-files", settings.smallFiles, "small files inspected in benchmark 11a");
  AddSizeOption(app, "--collection-files", settings.collectionFiles,
                "small files inspected in benchmark 11b");
  // On a bad option or --help this macro returns from main, before a work folder is made.
  CLI11_PARSE(app, argc, argv);

  // Has to come before the first child starts: 11b puts 100000 names on one command line. A name
  // such as f00000.vqf takes 11 bytes with its terminator and 8 for its pointer, about 1.9 MB in
  // all, close to Linux's usual 2 MiB for arguments and environment.
  MakeRoomForArguments();
  return RunInWorkDir("disk_bench", settings.workRoot, [&](const WorkDir& work) {
    if (Chosen(settings.only, 9)) {
      WriteBatch(settings, work, "9a", settings.smallBatchFiles, 1);
      WriteBatch(settings, work, "9b", settings.songBatchFiles, kSongMiB);
    }
    // Benchmarks 10 and 11c share one set of songs, so it is made if either number is chosen and
    // not for 9 alone.
    if (!Chosen(settings.only, 10) && !Chosen(settings.only, 11)) return;
    const Shown songs = ShowSongs(settings, work);
    if (Chosen(settings.only, 10)) InspectSongs(settings, songs);
    if (!Chosen(settings.only, 11)) return;
    // Asked only after benchmark 10, which runs warm and does not depend on dropping caches.
    if (const auto why = WhyCachesStayWarm()) return SkipCold(*why);
    InspectAllCold(settings, work, songs);
  });
}
