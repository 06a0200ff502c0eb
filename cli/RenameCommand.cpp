#include "cli/RenameCommand.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Conditions.h"
#include "cli/FileNaming.h"
#include "cli/HelpFormat.h"
#include "cli/InOrderReading.h"
#include "cli/Interruption.h"
#include "cli/Jobs.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/WriteProgress.h"
#include "cli/WritingOptions.h"
#include "io/DiskWatch.h"
#include "io/FileSystem.h"
#include "io/Paths.h"
#include "io/ReadPool.h"
#include "io/RenameWithoutReplacing.h"
#include "vqf/CodePage.h"
#include "vqf/HeaderSummary.h"
#include "vqf/NamePattern.h"
#include "vqf/RenamePreview.h"

namespace belvane::cli {
namespace {

constexpr const char* kRenameCommand = "rename";
constexpr const char* kToOption = "--to";
constexpr const char* kNeedsPattern = "needs --to=PATTERN, such as '%{title}'";

struct RenameOptions {
  CLI::Option* ToOption = nullptr;
  std::string To;
  Conditions If;
  WritingOptions Writing;
  FileNaming Naming;
};

// The name `pattern` makes of the tags `file` (open, at 0) holds, for the file at `path`.
// Raises what reading the tags raises, and the naming rules' refusal, which keeps the name.
class Renamer {
 public:
  Renamer(const RenameOptions& options, const NamePattern& pattern,
          std::optional<std::chrono::milliseconds> limit)
      : options_(options),
        pattern_(pattern),
        progress_(0, options.Writing.Quiet, false),
        waiting_(WaitingFor(limit, progress_)) {}

  // False when Ctrl+C stopped it at `file`.
  bool Rename(const NamedFile& file) {
    const std::string& path = file.Path;
    const DiskSubject subject(path);
    const std::string folder = DirectoryOf(path);
    TurnWaiting waiting = waiting_;
    // As in a batch, a writer stopped for good costs one wait, not one a file.
    if (timedOut_.count(folder) > 0) waiting.Limit = std::chrono::milliseconds(0);
    std::optional<std::string> name;
    try {
      // The tags are read in the folder's turn, from the very file renamed, so no writer's
      // change between a look and the rename is lost.
      name = RenameAsChosen(
          RealFileSystem(), file.At, [&](File& opened) { return NewName(opened, path); }, waiting);
    } catch (const TurnTimedOut& error) {
      timedOut_.insert(folder);
      return Fail(path, error.what());
    } catch (const Cancelled&) {
      ReportInterruption(path);
      return false;
    } catch (const FailureAfterRename& error) {
      Fail(path, error.what());
      return Tell(Outcome::RenamedMaybe, path, WithName(path, *chosen_));
    } catch (const std::exception& error) {
      return Fail(path, ReasonOf(error));
    }
    if (!name) return passedOver_ || Tell(Outcome::Unchanged, path);
    return Tell(Outcome::Renamed, path, WithName(path, *name));
  }

  bool AnyFailed() const { return anyFailed_; }

 private:
  // The name the file gets, read from the file itself; nothing when it has it already, or
  // when it fails an --if (passedOver_). A refusal of the name its tags give is raised.
  std::optional<std::string> NewName(File& file, const std::string& path) {
    HeaderSummary held;
    InspectHeader(file, held);
    return NameOfHeld(held, path);
  }

  std::optional<std::string> NameOfHeld(const HeaderSummary& held, const std::string& path) {
    static const std::optional<std::string> kNoError;
    passedOver_ = !options_.If.HoldFor({path, IsUtf8(path), held, kNoError});
    if (passedOver_) return std::nullopt;
    chosen_ = NameGivenBy(pattern_, held, path);
    if (*chosen_ == BaseNameOf(path)) return std::nullopt;
    return chosen_;
  }

 public:
  // A dry run's read of a file, which may be made ahead of its turn: it decides nothing.
  struct Look {
    HeaderSummary Held;
    std::optional<std::string> Failure;
  };

  static void LookAt(const NamedFile& named, Look& look) {
    const DiskSubject subject(named.Path);
    look.Held.Clear();
    look.Failure.reset();
    try {
      const DiskFilePtr file = RealFileSystem().OpenReadOnly(named.At);
      InspectHeader(*file, look.Held);
      file->Close();
    } catch (const std::exception& error) {
      look.Failure = ReasonOf(error);
    }
  }

  // A dry run reads the file as the rename would in its turn, and says what the renames would
  // meet, names taken and let go by those before included, as a rename looks only when its
  // turn has come. It writes nothing, so it takes no turn.
  bool Preview(const NamedFile& named, const Look& ahead) {
    const std::string& path = named.Path;
    const DiskSubject subject(path);
    if (ahead.Failure) return Fail(path, *ahead.Failure);
    try {
      // The tags read ahead name it; the look at the names is made in order, here.
      const PreviewedRename look =
          preview_.Look(path, named.At, [&](File&) { return NameOfHeld(ahead.Held, path); });
      if (look.Refusal) return Fail(path, *look.Refusal);
      if (!look.Renamed) return passedOver_ || Tell(Outcome::Unchanged, path);
      return Tell(Outcome::WouldRename, path, *look.Renamed);
    } catch (const std::exception& error) {
      return Fail(path, ReasonOf(error));
    }
  }

 private:
  bool Tell(Outcome outcome, const std::string& path, const std::string& renamed) {
    progress_.ReportStatus(outcome, path + " -> " + renamed);
    return true;
  }

  bool Tell(Outcome outcome, const std::string& path) {
    progress_.ReportStatus(outcome, path);
    return true;
  }

  bool Fail(const std::string& path, const std::string& reason) {
    progress_.ReportFailure(path, reason);
    anyFailed_ = true;
    return true;
  }

  const RenameOptions& options_;
  const NamePattern& pattern_;
  WriteProgress progress_;
  const TurnWaiting waiting_;
  RenamePreview preview_{RealFileSystem()};
  // Folders whose turn did not come in time.
  std::set<std::string> timedOut_;
  // The name the last file's tags gave, and whether it failed an --if instead.
  std::optional<std::string> chosen_;
  bool passedOver_ = false;
  bool anyFailed_ = false;
};

int RunRename(RenameOptions& options) {
  const auto limit = WaitLimit(options.Writing);
  const bool conditionsRead = options.If.Read();
  if (!limit || !conditionsRead) return kUsageError;
  if (options.ToOption->count() == 0) return RefuseUsage({kRenameCommand, kNeedsPattern});
  std::optional<NamePattern> pattern;
  try {
    pattern = NamePattern::ForNaming(options.To);
  } catch (const TemplateError& error) {
    return RefuseUsage({kToOption, error.what()});
  }
  if (!NamesSomeFile(options.Naming)) return RefuseUsage({kRenameCommand, kNoFileNamed});

  // The names are all taken first, so a folder walked with -r is never read while its files
  // are given new names.
  std::vector<NamedFile> files;
  const NamingResult named =
      ForEachNamedFile(options.Naming, [&](const NamedFile& file) { files.push_back(file); });
  if (named.ListRefused) return kUsageError;
  Renamer renamer(options, *pattern, *limit);
  const std::optional<Interruption> interruption =
      options.Writing.DryRun ? std::nullopt : std::make_optional<Interruption>();
  if (options.Writing.DryRun && !files.empty()) {
    ReadPool<HeldFile, Renamer::Look> pool(
        JobsFor(options.Writing.Jobs, files.front().Path),
        [](const HeldFile& held, Renamer::Look& look) { Renamer::LookAt(held.File, look); },
        [&](const HeldFile& held, Renamer::Look& look) { renamer.Preview(held.File, look); });
    for (const NamedFile& file : files) pool.Add(Held(file));
    pool.HandOutAll();
  }
  if (!options.Writing.DryRun)
    for (const NamedFile& file : files)
      if (!renamer.Rename(file)) return Interruption::ExitStatus();
  return renamer.AnyFailed() || named.AnyFailed ? 1 : 0;
}

}  // namespace

void AddRenameCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<RenameOptions>();
  CLI::App* rename = app.add_subcommand(
      kRenameCommand,
      "Give each file a name made of its tags, in its folder, never in another file's place.");
  options->ToOption =
      rename
          ->add_option(kToOption, options->To,
                       "The new name's PATTERN, e.g. '%{track} - %{title}'; the folder and .vqf stay")
          ->type_name("PATTERN")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  options->If.AddOption(*rename);
  AddWritingOptions(*rename, options->Writing, false);
  AddFileNaming(*rename, options->Naming, "VQF files to rename, in this order");
  std::vector<std::string_view> tags;
  for (const TagRow& row : kTagTable) tags.emplace_back(row.Key);
  rename->footer(ListedForHelp("The keys of --to:", tags) +
                 "\nThose of --if are show's (belvane-cli help show).");
  rename->callback([options, &exitCode] { exitCode = RunRename(*options); });
}

}  // namespace belvane::cli
