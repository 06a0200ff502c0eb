#include "cli/ApplyCommand.h"

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/ApplyInput.h"
#include "cli/ApplyPlan.h"
#include "cli/ApplyReadAhead.h"
#include "cli/Arguments.h"
#include "cli/BatchRun.h"
#include "cli/InputFile.h"
#include "cli/Interruption.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/ShowSchema.h"
#include "cli/WriteProgress.h"
#include "cli/WritingOptions.h"
#include "io/DiskWatch.h"
#include "io/FileSystem.h"
#include "io/GivenPath.h"
#include "io/IoError.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {
namespace {

constexpr const char* kSameFileAs = ": the same file as ";
constexpr const char* kInputRefused = "refused; nothing was written";

int Interrupted() {
  ReportInterruption("");
  return Interruption::ExitStatus();
}

struct ApplyOptions {
  WritingOptions Writing;
  std::string Input = kStandardInput;
};

// What inspecting one object's file found; its room is kept from object to object.
struct FileFindings {
  HeaderSummary Held;
  std::optional<std::string> ReadError;
  std::optional<FileIdentity> Identity;
  // The file was not there, by the system's own answer.
  bool Missing = false;
};

// Opens the file once, as show opens it, and reads its header into `found`; the
// identity comes from the open's own look at the file, so a file costs apply no more system
// calls than show. `planWrite` runs with the file open, before it is closed.
template <class PlanWrite>
void InspectFile(const Place& path, FileFindings& found, PlanWrite planWrite) {
  found.Held.Clear();
  found.ReadError.reset();
  found.Identity.reset();
  found.Missing = false;
  try {
    const DiskFilePtr file = RealFileSystem().OpenReadOnly(path);
    found.Identity = file->Identity();
    try {
      InspectHeader(*file, found.Held);
    } catch (const std::exception& error) {
      found.ReadError = error.what();
    }
    planWrite(found, *file);
    file->Close();
  } catch (const SystemError& error) {
    found.Missing = !found.Identity && error.Number() == ENOENT;
    if (!found.ReadError) found.ReadError = error.what();
  } catch (const std::exception& error) {
    if (!found.ReadError) found.ReadError = error.what();
  }
}

class Planning final : public ApplyInputSink {
 public:
  Planning(const ApplyOptions& options, std::optional<std::chrono::milliseconds> limit)
      : options_(options), limit_(limit), progress_(0, options.Writing.Quiet, false) {}

  void Object(ApplyObject&& object) override {
    if (!interrupted_) Take(std::move(object));
  }
  void Problem(std::string&& problem) override { problems_.push_back(std::move(problem)); }

  std::vector<std::string>& Problems() { return problems_; }
  const std::vector<PlannedFile>& Files() const { return files_; }
  bool Interrupted() const { return interrupted_; }

 private:
  void Take(ApplyObject&& object) {
    // Once the input is refused no file is looked at; a file named twice is still found, by
    // its spelling.
    if (!problems_.empty()) return NoteRepeats(object, std::nullopt);
    const DiskSubject subject(object.File);
    ObjectPlan plan;
    PlannedFile file{object.File, PlanKind::Unchanged, nullptr, {}, {}};
    const bool dryRun = options_.Writing.DryRun;
    const auto planWrite = [&](FileFindings& found, File& source) {
      plan = PlanObject(object, found.Held, found.ReadError, problems_);
      if (plan.Kind != PlanKind::Write) return;
      file.Kind = PlanKind::Write;
      file.Edits = std::make_shared<const TagEdits>(std::move(plan.Edits));
      // A real run is left to the batch, which finds in the file's turn whether it would
      // change, and says why it cannot be written in the words the window uses too.
      if (!dryRun) return;
      try {
        FindWhatWriteChanges(file, source, &found.Held);
      } catch (const std::exception& error) {
        plan = {PlanKind::Refused, {}, error.what()};
      }
    };
    FileFindings& found = found_;
    file.At = Reached(object.File, found);
    if (file.At) InspectFile(*file.At, found, planWrite);
    if (found.Missing) InspectAgainInTurn(*file.At, found, planWrite);
    // A file never opened is planned with only why not.
    if (!found.Identity) plan = PlanObject(object, found.Held, found.ReadError, problems_);
    if (plan.Kind == PlanKind::Refused) {
      file.Kind = PlanKind::Refused;
      file.Refusal = plan.Refusal;
      file.Edits.reset();
    }
    NoteRepeats(object, found.Identity);
    files_.push_back(std::move(file));
  }

  // Where the input's name for a file leads, through links only root or this user made;
  // nothing, with why in `found`, where it cannot be reached.
  std::optional<Place> Reached(const std::string& path, FileFindings& found) {
    try {
      return given_.Reach(path);
    } catch (const Error& error) {
      found.Held.Clear();
      found.ReadError = error.what();
      found.Identity.reset();
      found.Missing = false;
      return std::nullopt;
    }
  }

  // A file being replaced shows as missing for a moment on some file systems (ntfs-3g), so
  // one found missing is inspected once more in its folder's turn, when no writer is in the
  // middle of it.
  template <class PlanWrite>
  void InspectAgainInTurn(const Place& path, FileFindings& found, PlanWrite planWrite) {
    Interruption interruption;
    std::optional<std::string> firstFound = std::move(found.ReadError);
    try {
      WriterTurn turn(RealFileSystem(), FolderOf(path), WaitingFor(limit_, progress_));
      return InspectFile(path, found, planWrite);
    } catch (const Cancelled&) {
      interrupted_ = true;
    } catch (const TurnTimedOut& error) {
      found = FileFindings();
      found.ReadError = error.what();
      return;
    } catch (const std::exception&) {
      // The folder cannot be looked at either: the file is missing as first found.
    }
    found = FileFindings();
    found.ReadError = std::move(firstFound);
  }

  // Two objects for one file, however spelled (links, "./"), would write it twice from
  // different texts; a file that cannot be found is compared by its spelling alone.
  void NoteRepeats(const ApplyObject& object, const std::optional<FileIdentity>& identity) {
    const auto [spelled, newSpelling] = bySpelling_.try_emplace(object.File, object.Index);
    const Spelled* earlier = newSpelling ? nullptr : &*spelled;
    if (identity) {
      const auto [found, newFile] =
          byIdentity_.emplace(std::make_pair(identity->Device, identity->Inode), &*spelled);
      if (!newFile) earlier = found->second;
    }
    if (!earlier) return;
    problems_.push_back(ObjectLabel(object.Index, &object.File) + ": " +
                        std::string(KeyOfUse(ApplyUse::NamesFile).Name) + kSameFileAs +
                        ObjectLabel(earlier->second, &earlier->first));
  }

  const ApplyOptions& options_;
  const std::optional<std::chrono::milliseconds> limit_;
  WriteProgress progress_;
  std::vector<PlannedFile> files_;
  std::vector<std::string> problems_;
  // The first object of each spelling, and of each file by its identity.
  using Spelled = std::pair<const std::string, std::size_t>;
  std::unordered_map<std::string, std::size_t> bySpelling_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, const Spelled*> byIdentity_;
  bool interrupted_ = false;
  FileFindings found_;
  GivenPaths given_;
};

int RunApply(const ApplyOptions& options) {
  const auto limit = WaitLimit(options.Writing);
  if (!limit) return kUsageError;
  const std::string shown = InputName(options.Input);
  Planning planning(options, *limit);
  try {
    InputFile input(options.Input);
    ApplyReadAhead(input).HandOver(planning);
  } catch (const Error& error) {
    if (planning.Interrupted()) return Interrupted();
    ReportAbout(shown, error.what());
    return kUsageError;
  }
  if (planning.Interrupted()) return Interrupted();
  if (!planning.Problems().empty()) {
    for (const std::string& problem : planning.Problems()) ReportAbout(shown, problem);
    ReportAbout(shown, kInputRefused);
    return kUsageError;
  }
  return RunPlanned(planning.Files(), options.Writing, *limit, true);
}

}  // namespace

void AddApplyCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* apply = app.add_subcommand(
      "apply", "Make each file's tags equal to its object in JSON shaped as show --json prints it.");
  AddWritingOptions(*apply, options->Writing, true);
  apply->add_option("JSON-FILE", options->Input,
                    "The JSON to apply: arrays, or one object a line; - or none reads standard input");
  apply->callback([options, &exitCode] { exitCode = RunApply(*options); });
}

}  // namespace belvane::cli
