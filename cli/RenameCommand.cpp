#include "cli/RenameCommand.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/FileNaming.h"
#include "cli/Messages.h"
#include "cli/NamePattern.h"
#include "cli/Output.h"
#include "cli/TextDisplay.h"
#include "cli/WriteProgress.h"
#include "cli/Writing.h"
#include "io/DiskWatch.h"
#include "io/FileSystem.h"
#include "io/Paths.h"
#include "io/RenameWithoutReplacing.h"
#include "vqf/CodePage.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {
namespace {

struct RenameOptions {
  CLI::Option* toOption = nullptr;
  std::string to;
  WritingOptions writing;
  FileNaming naming;
};

// A tag's text as part of a name: decoded, a '/' (which would lead into another folder) and
// a zero byte (which would end the name) each made '_'.
std::string NamePart(const std::string& bytes) {
  std::string text = DecodeCodePage(bytes);
  for (char& c : text)
    if (c == '/' || c == '\0') c = '_';
  return text;
}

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
        progress_(0, options.writing.quiet, false),
        waiting_(WaitingFor(limit, progress_)) {}

  // False when Ctrl+C stopped it at `path`.
  bool Rename(const std::string& path) {
    const DiskSubject subject(path);
    HeaderSummary held;
    try {
      InspectHeader(path, held);
    } catch (const std::exception& error) {
      return Fail(path, error.what());
    }
    const std::string stem = pattern_.Fill([&](TagIndex tag) { return NamePart(held.Text(tag)); });
    if (stem.empty()) return Fail(path, "its tags give an empty name");
    const std::string name = stem + VqfEndingOf(path);
    const std::string renamed = WithName(path, name);
    if (name == BaseNameOf(path)) {
      progress_.ReportStatus("unchanged", path);
      return true;
    }
    if (options_.writing.dryRun) return Preview(path, renamed);
    const std::string folder = DirectoryOf(path);
    TurnWaiting waiting = waiting_;
    // As in a batch, a writer stopped for good costs one wait, not one a file.
    if (timedOut_.count(folder) > 0) waiting.Limit = std::chrono::milliseconds(0);
    try {
      RenameWithoutReplacing(RealFileSystem(), path, name, waiting);
    } catch (const TurnTimedOut& error) {
      timedOut_.insert(folder);
      return Fail(path, error.what());
    } catch (const Cancelled&) {
      ReportInterruption(path);
      return false;
    } catch (const FailureAfterRename& error) {
      Fail(path, error.what());
      return Tell("renamed?", path, renamed);
    } catch (const std::exception& error) {
      return Fail(path, error.what());
    }
    return Tell("renamed", path, renamed);
  }

  bool AnyFailed() const { return anyFailed_; }

 private:
  // A dry run says what the renames would meet, names taken and let go by those before
  // included, as a rename looks only when its turn has come.
  bool Preview(const std::string& path, const std::string& renamed) {
    const bool takenBefore = taken_.count(renamed) > 0;
    const bool freedBefore = freed_.count(renamed) > 0;
    if (takenBefore || (!freedBefore && RealFileSystem().LinkStatus(renamed)))
      return Fail(path, messages::kNameTaken);
    taken_.insert(renamed);
    freed_.erase(renamed);
    freed_.insert(path);
    taken_.erase(path);
    return Tell("would rename", path, renamed);
  }

  bool Tell(const char* word, const std::string& path, const std::string& renamed) {
    progress_.ReportStatus(word, path + " -> " + renamed);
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
  const auto limit = WaitLimit(options.writing);
  if (!limit) return kUsageError;
  if (options.toOption->count() == 0)
    return RefuseUsage({"rename", "needs --to=PATTERN, such as '%{title}'"});
  std::string problem;
  const std::optional<NamePattern> pattern = NamePattern::ForNaming(options.to, problem);
  if (!pattern) return RefuseUsage({"--to", problem});
  if (!NamesSomeFile(options.naming)) return RefuseUsage({"rename", kNoFileNamed});

  // The names are all taken first, so a folder walked with -r is never read while its files
  // are given new names.
  std::vector<std::string> files;
  const NamingResult named =
      ForEachNamedFile(options.naming, [&](const std::string& path) { files.push_back(path); });
  if (named.ListRefused) return kUsageError;
  Renamer renamer(options, *pattern, *limit);
  const std::optional<Interruption> interruption =
      options.writing.dryRun ? std::nullopt : std::make_optional<Interruption>();
  for (const std::string& path : files)
    if (!renamer.Rename(path)) return Interruption::ExitStatus();
  return renamer.AnyFailed() || named.AnyFailed ? 1 : 0;
}

}  // namespace

void AddRenameCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<RenameOptions>();
  CLI::App* rename = app.add_subcommand(
      "rename", "Give each file a name made of its tags, in its folder, never in another file's place.");
  options->toOption =
      rename
          ->add_option("--to", options->to,
                       "The new name's PATTERN of %{key} placeholders, e.g. '%{track} - %{title}'; "
                       "the folder and .vqf stay")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddWritingOptions(*rename, options->writing, false);
  AddFileNaming(*rename, options->naming, "VQF files to rename, in this order");
  rename->callback([options, &exitCode] { exitCode = RunRename(*options); });
}

}  // namespace belvane::cli
