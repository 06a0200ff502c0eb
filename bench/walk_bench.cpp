// Benchmark 13: the walk of -r at a million files. show -r of one folder against the same
// files named by --files-from, and the most memory show -r holds over a tree of them.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "bench/Fixtures.h"
#include "bench/Measure.h"
#include "bench/Options.h"
#include "bench/Spawn.h"
#include "bench/WorkDir.h"

namespace belvane::bench {
namespace {

struct Settings : CommonOptions {
  int files = 1000000;
  int treeFolders = 1000;
};

constexpr double kWalkGoal = 1.15;
// A small file takes a block of its own.
constexpr std::uint64_t kBlockBytes = 4096;
// Files that a set of hard links shares, each well under ext4's 65 000 links.
constexpr int kLinkedFiles = 20;
constexpr double kPeakMegabytes = 30;
// Timed seconds the walk and its limit may take, both together, beyond their first round.
constexpr double kBudget = 60;

// The names as -r hands them out from `root`'s parent, one a line.
void WriteNameList(const std::string& path, const std::string& folder,
                   const std::vector<std::string>& names) {
  std::string text;
  text.reserve(names.size() * (folder.size() + 16));
  for (const auto& name : names) text += folder + "/" + name + "\n";
  WriteText(path, text);
}

// The files to walk, in one folder "flat": files of their own where the disk has room for
// them, else hard links to a few, said in `shape`.
std::vector<std::string> WriteFlatFolder(const Settings& settings, const WorkDir& work, std::string& shape) {
  const std::string folder = work.Folder("flat");
  const auto files = static_cast<std::uint64_t>(settings.files);
  if (!work.WhyNoRoomFor(files * kBlockBytes)) return WriteVqfSet(folder, settings.files, 1000);
  shape = " (hard links to " + Count(kLinkedFiles) + " files: no room for a block each)";
  return WriteLinkedVqfSet(folder, settings.files, 1000, kLinkedFiles);
}

void WalkAgainstNamedFiles(const Settings& settings, const WorkDir& work,
                           const std::vector<std::string>& names, const std::string& shape) {
  const std::string list = work.File("names.txt");
  WriteNameList(list, "flat", names);
  const auto pairing = AlternateWithin(
      settings.runs, kBudget,
      [&] {
        RunOrFail(settings.cli, {"show", "-r", "--json", "flat"}, work.Path());
      },
      [&] {
        RunOrFail(settings.cli, {"show", "--json", "--files-from", list}, work.Path());
      });
  PrintRatioRow("13a. show -r of " + Count(names.size()) + " files in one folder" + shape,
                "belvane-cli show -r --json", "the same files by --files-from", pairing.value(), kWalkGoal);
}

// The flat folder's files moved into `folders` folders of a tree, in turn.
void MoveIntoTree(const WorkDir& work, const std::vector<std::string>& names, int folders) {
  std::vector<std::string> tree;
  for (int i = 0; i < folders; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "tree/d%04d", i);
    tree.push_back(work.Folder(name));
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    std::filesystem::rename(work.File("flat/" + names[i]), tree[i % tree.size()] + "/" + names[i]);
}

void PeakOfTreeWalk(const WorkDir& work, const Settings& settings, std::size_t files,
                    const std::string& shape) {
  const std::size_t peak = PeakMemoryOf(settings.cli, {"show", "-r", "tree"}, work.Path(), 0);
  const double megabytes = static_cast<double>(peak) / 1e6;
  const std::string shown = FormatMegabytes(peak);
  PrintRow({"13b. show -r's peak memory over a tree of " + Count(files) + " files in " +
                Count(static_cast<std::size_t>(settings.treeFolders)) + " folders" + shape,
            "belvane-cli show -r " + shown, "-", shown,
            "<= " + Count(static_cast<std::size_t>(kPeakMegabytes)) + " MB", megabytes <= kPeakMegabytes});
}

}  // namespace
}  // namespace belvane::bench

int main(int argc, char** argv) {
  using namespace belvane::bench;
  Settings settings;
  CLI::App app{"Times belvane-cli's walk of a million files, and prints Markdown rows.", "walk_bench"};
  AddCommonOptions(app, settings);
  AddSizeOption(app, "--walk-files", settings.files,
                "files walked (making and removing a million takes minutes)");
  AddSizeOption(app, "--tree-folders", settings.treeFolders, "folders of the tree they are then moved into");
  CLI11_PARSE(app, argc, argv);

  return RunInWorkDir("walk_bench", settings.workRoot, [&](const WorkDir& work) {
    std::string shape;
    const auto names = WriteFlatFolder(settings, work, shape);
    WalkAgainstNamedFiles(settings, work, names, shape);
    MoveIntoTree(work, names, settings.treeFolders);
    PeakOfTreeWalk(work, settings, names.size(), shape);
  });
}
