#include "cli/RenameCommand.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/FileNaming.h"
#include "cli/Interruption.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/WriteProgress.h"
#include "cli/WritingOptions.h"
#include "io/DiskWatch.h"
#include "io/FileSystem.h"
#include "io/Paths.h"
#include "io/RenameWithoutReplacing.h"
#include "vqf/HeaderSummary.h"
#include "vqf/NamePattern.h"

namespace belvane::cli {
namespace {

constexpr const char* kRenameCommand = "rename";
constexpr const char* kToOption = "--to";
constexpr const char* kNeedsPattern = "needs --to=PATTERN, such as '%{title}'";
constexpr const char* kEmptyName = "its tags give an empty name";

struct RenameOptions {
  CLI::Option* ToOption = nullptr;
  std::string To;
  WritingOptions Writing;
  FileNaming Naming;
};

// `path` with its name replaced: the folder stays as the path gave it.
std::string WithName(const std::string& path, const std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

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
    HeaderSummary held;
    try {
      InspectHeader(file.At, held);
    } catch (const std::exception& error) {
      return Fail(path, error.what());
    }
    const std::string name = NameFromTags(pattern_, held, path);
    if (name.empty()) return Fail(path, kEmptyName);
    const std::string renamed = WithName(path, name);
    if (name == BaseNameOf(path)) {
      progress_.ReportStatus(Outcome::Unchanged, path);
      return true;
    }
    if (options_.Writing.DryRun) return Preview(path, renamed, EntryIn(FolderOf(file.At), name));
    const std::string folder = DirectoryOf(path);
    TurnWaiting waiting = waiting_;
    // As in a batch, a writer stopped for good costs one wait, not one a file.
    if (timedOut_.count(folder) > 0) waiting.Limit = std::chrono::milliseconds(0);
    try {
      RenameWithoutReplacing(RealFileSystem(), file.At, name, waiting);
    } catch (const TurnTimedOut& error) {
      timedOut_.insert(folder);
      return Fail(path, error.what());
    } catch (const Cancelled&) {
      ReportInterruption(path);
      return false;
    } catch (const FailureAfterRename& error) {
      Fail(path, error.what());
      return Tell(Outcome::RenamedMaybe, path, renamed);
    } catch (const std::exception& error) {
      return Fail(path, error.what());
    }
    return Tell(Outcome::Renamed, path, renamed);
  }

  bool AnyFailed() const { return anyFailed_; }

 private:
  // A dry run says what the renames would meet, names taken and let go by those before
  // included, as a rename looks only when its turn has come.
  bool Preview(const std::string& path, const std::string& renamed, const Place& renamedAt) {
    const bool takenBefore = taken_.count(renamed) > 0;
    const bool freedBefore = freed_.count(renamed) > 0;
    if (takenBefore || (!freedBefore && RealFileSystem().LinkStatus(renamedAt)))
      return Fail(path, messages::kNameTaken);
    taken_.insert(renamed);
    freed_.erase(renamed);
    freed_.insert(path);
    taken_.erase(path);
    return Tell(Outcome::WouldRename, path, renamed);
  }

  bool Tell(Outcome outcome, const std::string& path, const std::string& renamed) {
    progress_.ReportStatus(outcome, path + " -> " + renamed);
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
  std::set<std::string> taken_;
  std::set<std::string> freed_;
  // Folders whose turn did not come in time.
  std::set<std::string> timedOut_;
  bool anyFailed_ = false;
};

int RunRename(const RenameOptions& options) {
  const auto limit = WaitLimit(options.Writing);
  if (!limit) return kUsageError;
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
                       "The new name's PATTERN of %{key} placeholders, e.g. '%{track} - %{title}'; "
                       "the folder and .vqf stay")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddWritingOptions(*rename, options->Writing, false);
  AddFileNaming(*rename, options->Naming, "VQF files to rename, in this order");
  rename->callback([options, &exitCode] { exitCode = RunRename(*options); });
}

}  // namespace belvane::cli
