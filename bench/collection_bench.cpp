// Benchmarks 5 to 8: belvane-cli at the size of a whole collection. show and apply over
// many files, apply's parse of a million objects in each of show's forms, and a large file
// of zero bytes shown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "bench/ApplyInputs.h"
#include "bench/Fixtures.h"
#include "bench/Goals.h"
#include "bench/Limits.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/Shown.h"
#include "bench/Spawn.h"
#include "bench/WorkDir.h"

namespace belvane::bench {
namespace {

struct Settings : CommonOptions {
  std::string showLimit = BELVANE_SHOW_LIMIT_PATH;
  std::vector<int> only;
  int collectionFiles = 100000;
  int unchangedFiles = 10000;
  int parseObjects = 1000000;
  int sparseGiB = 5;
};

constexpr double kUnchangedGoal = 1.1;
// apply's parse of a million objects, against the parser's events alone, in seconds, and in
// megabytes of peak memory.
constexpr double kParseGoal = 2.5;
constexpr double kParseSeconds = 1.5;
constexpr double kParseMegabytes = 100;
constexpr double kSparseGoal = 1;
// Timed seconds each benchmark of unknown length may take, both sides together, beyond its
// first round; and the longest one run may go on before it is cut off.
constexpr double kBudget = 20;
constexpr double kLongestRun = 120;
// apply's exit status for input it refuses as a whole; show's for a file it could not read.
constexpr int kInputRefused = 2;
constexpr int kFileFailed = 1;

// A folder of `count` small files and what show --json printed for them.
Shown ShowFolder(const Settings& settings, const WorkDir& work, const std::string& name, int count) {
  const std::string folder = work.Folder(name);
  return ShowOnce(settings.cli, folder, WriteVqfSet(folder, count, 1000), work.File(name + ".json"));
}

void InspectCollection(const Settings& settings, const WorkDir& work) {
  const Shown shown = ShowFolder(settings, work, "collection", settings.collectionFiles);
  const auto limit = LimitArguments(shown);
  const auto pairing = Alternate(
      settings.runs, [&] { RunOrFail(settings.cli, shown.show, shown.folder); },
      [&] { RunOrFail(settings.showLimit, limit, shown.folder); });
  PrintRatioRow("5. inspection of " + Count(shown.names.size()) + " small files, one call",
                "belvane-cli show --json", kShowLimit, pairing, kInspectionGoal);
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
  const Shown shown = ShowFolder(settings, work, "unchanged", settings.unchangedFiles);
  const auto before = StampsOf(shown.folder, shown.names);
  // Every file looked at and found unchanged, so the rounds time the whole of that work.
  std::string unchanged;
  for (const auto& name : shown.names) unchanged += "unchanged " + name + "\n";
  if (OutputOf(settings.cli, {"apply", shown.printed}, shown.folder) != unchanged)
    throw std::runtime_error("apply did not find every file unchanged");
  const auto pairing = Alternate(
      settings.QuickRuns(),
      [&] {
        RunOrFail(settings.cli, {"apply", shown.printed}, shown.folder);
      },
      [&] { RunOrFail(settings.cli, shown.show, shown.folder); });
  if (StampsOf(shown.folder, shown.names) != before)
    throw std::runtime_error("apply wrote a file it was given unchanged");
  PrintRatioRow("6. apply of " + Count(shown.names.size()) + " unchanged objects, one call",
                "belvane-cli apply", "belvane-cli show --json", pairing, kUnchangedGoal);
}

// A few files with tags of different lengths, accented letters among them, whose show
// output gives the objects apply parses.
std::string SampleObjects(const Settings& settings, const WorkDir& work) {
  const std::string folder = work.Folder("parse-sample");
  const char* titles[] = {"Benchmark title", "Caf\xe9 au lait", "A much longer title than most songs carry",
                          "\xc9t\xe9",       "Track 5",         "Na\xefve melody",
                          "Seven",           "Eight \xbd"};
  std::vector<std::string> names;
  for (const char* title : titles) {
    names.push_back("s" + Count(names.size()) + ".vqf");
    WriteVqf(folder + "/" + names.back(), 1000, title);
  }
  return OutputOf(settings.cli, Prefixed({"show", "--json"}, names), folder);
}

// What apply says of the input WriteObjectsAfterFault made at `input`.
std::string RefusedForTheFirstObject(const std::string& input) {
  return "belvane-cli: " + input + ": object 0 (\"first.vqf\"): title: must be a string or null\n" +
         "belvane-cli: " + input + ": refused; nothing was written\n";
}

std::string FormName(JsonForm form) { return form == JsonForm::Array ? "one array" : "JSON Lines"; }

// apply's parse of `settings.parseObjects` objects in `form`, against Boost.JSON's events
// alone on the same file: the ratio, the time and the peak memory, each a row.
void TimeParse(const Settings& settings, const WorkDir& work, const std::string& printed, JsonForm form,
               const std::string& numbers) {
  // None of the files named exists here, so nothing is written whatever apply does.
  const std::string folder = work.Folder("parse");
  const std::string input = work.File("parse.json");
  // Refused for the first object's fault alone, so nothing stopped the reading early:
  // checked on a small input made the same way, since a check costs a round.
  WriteObjectsAfterFault(input, printed, 1000, form);
  if (ErrorsOf(settings.cli, {"apply", input}, folder, kInputRefused) != RefusedForTheFirstObject(input))
    throw std::runtime_error("apply refused the parse benchmark's input for another reason");
  const auto objects = static_cast<std::size_t>(settings.parseObjects);
  WriteObjectsAfterFault(input, printed, objects, form);
  const std::string name = "apply's parse of " + Count(objects) + " objects, " + FormName(form);
  const auto pairing = AlternateWithin(
      settings.QuickRuns(), kBudget,
      [&] {
        RunWithin(settings.cli, {"apply", input}, folder, kInputRefused, kLongestRun);
      },
      [&] { ParseEventsAlone(input); });
  const std::size_t peak = PeakMemoryOf(settings.cli, {"apply", input}, folder, kInputRefused);
  std::filesystem::remove(input);
  const std::string number = "7" + numbers.substr(0, 1);
  if (!pairing) {
    PrintRow({number + ". " + name, "belvane-cli apply cut off at " + FormatSeconds(kLongestRun),
              "parse events alone not timed", "-", "ratio <= " + FormatRatio(kParseGoal), false});
  } else {
    PrintRatioRow(number + ". " + name, "belvane-cli apply", "parse events alone", *pairing, kParseGoal);
    const double seconds = pairing->SubjectMedian();
    PrintRow({"7" + numbers.substr(1, 1) + ". " + name + ", time",
              "belvane-cli apply " + FormatSeconds(seconds),
              "parse events alone " + FormatSeconds(pairing->LimitMedian()), FormatSeconds(seconds),
              "< " + FormatSeconds(kParseSeconds), seconds < kParseSeconds});
  }
  const double megabytes = static_cast<double>(peak) / 1e6;
  const std::string shown = FormatMegabytes(peak);
  PrintRow({"7" + numbers.substr(2, 1) + ". " + name + ", peak memory", "belvane-cli apply " + shown, "-",
            shown, "<= " + std::to_string(static_cast<int>(kParseMegabytes)) + " MB",
            megabytes <= kParseMegabytes});
}

void ParseSpeed(const Settings& settings, const WorkDir& work) {
  const std::string printed = SampleObjects(settings, work);
  TimeParse(settings, work, printed, JsonForm::Array, "ace");
  TimeParse(settings, work, printed, JsonForm::Lines, "bdf");
}

// Sparse where the file system allows, so only the metadata needs room. What went wrong when
// the file cannot be made.
std::optional<std::string> MakeZeroFile(const std::string& path, std::int64_t size) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return std::string("open: ") + std::strerror(errno);
  std::optional<std::string> problem;
  if (::ftruncate(descriptor, size) != 0) problem = std::string("ftruncate: ") + std::strerror(errno);
  ::close(descriptor);
  return problem;
}

void ShowSparseFile(const Settings& settings, const WorkDir& work) {
  const std::string benchmark =
      "8. show of a " + Count(settings.sparseGiB) + " GiB sparse file of zero bytes";
  const std::string goal = "< " + FormatSeconds(kSparseGoal);
  const std::string folder = work.Folder("sparse");
  const std::string name = "zeros.vqf";
  if (const auto problem = MakeZeroFile(folder + "/" + name, std::int64_t{settings.sparseGiB} << 30)) {
    PrintRow({benchmark, "-", "-", "-", goal, false}, "skipped: the disk cannot hold the file: " + *problem);
    return;
  }
  // The walk runs into the end of the file: show reports it and fails that file.
  const auto pairing = AlternateWithin(
      settings.QuickRuns(), kBudget,
      [&] {
        RunWithin(settings.cli, {"show", name}, folder, kFileFailed, kLongestRun);
      },
      [&] { ReadHeads(folder, {name}, 4096); });
  std::filesystem::remove(folder + "/" + name);
  if (!pairing) {
    PrintRow({benchmark, "belvane-cli show cut off at " + FormatSeconds(kLongestRun), "first 4 KiB not timed",
              "over " + FormatSeconds(kLongestRun), goal, false});
    return;
  }
  const double measured = pairing->SubjectMedian();
  PrintRow({benchmark, "belvane-cli show " + FormatSeconds(measured),
            "first 4 KiB " + FormatSeconds(pairing->LimitMedian()), FormatSeconds(measured), goal,
            measured < kSparseGoal});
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
  app.add_option("--only", settings.only, "benchmark numbers to run (5, 6, 7, 8)")->check(CLI::Range(5, 8));
  AddSizeOption(app, "--collection-files", settings.collectionFiles, "files inspected in benchmark 5");
  AddSizeOption(app, "--unchanged-files", settings.unchangedFiles, "files given to apply in benchmark 6");
  AddSizeOption(app, "--parse-objects", settings.parseObjects, "objects apply parses in benchmark 7");
  AddSizeOption(app, "--sparse-gib", settings.sparseGiB, "size of the sparse file");
  CLI11_PARSE(app, argc, argv);

  MakeRoomForArguments();
  return RunInWorkDir("collection_bench", settings.workRoot, [&](const WorkDir& work) {
    if (Chosen(settings.only, 5)) InspectCollection(settings, work);
    if (Chosen(settings.only, 6)) ApplyUnchanged(settings, work);
    if (Chosen(settings.only, 7)) ParseSpeed(settings, work);
    if (Chosen(settings.only, 8)) ShowSparseFile(settings, work);
  });
}
