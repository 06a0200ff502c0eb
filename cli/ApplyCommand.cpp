#include "cli/ApplyCommand.h"

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/ApplyCsvInput.h"
#include "cli/ApplyInput.h"
#include "cli/ApplyPlan.h"
#include "cli/ApplyReadAhead.h"
#include "cli/Arguments.h"
#include "cli/BatchRun.h"
#include "cli/Conditions.h"
#include "cli/FileNaming.h"
#include "cli/InputFile.h"
#include "cli/Interruption.h"
#include "cli/Jobs.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/PlannedFile.h"
#include "cli/ShowSchema.h"
#include "cli/WriteProgress.h"
#include "cli/WritingOptions.h"
#include "io/DiskWatch.h"
#include "io/FileSystem.h"
#include "io/GivenPath.h"
#include "io/IoError.h"
#include "io/Paths.h"
#include "io/ReadPool.h"
#include "vqf/CodePage.h"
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
  Conditions If;
  WritingOptions Writing;
  std::string Input = kStandardInput;
  // The input is the CSV show --csv prints, not JSON.
  bool Csv = false;
};

// What inspecting one object's file found; its room is kept from object to object.
struct FileFindings {
  HeaderSummary Held;
  std::optional<std::string> ReadError;
  std::optional<FileIdentity> Identity;
  // The file was not there, by the system's own answer.
  bool Missing = false;
  // A writer's temporary file that another writer writes through now.
  bool WrittenByAnotherWriter = false;
};

// Opens the file once, as show opens it, and reads its header into `found`; the identity
// comes from the open's own look at the file, so a file costs apply no more system calls
// than show.
void InspectFile(const Place& path, FileFindings& found) {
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
      found.ReadError = ReasonOf(error);
    }
    file->Close();
  } catch (const SystemError& error) {
    found.Missing = !found.Identity && error.Number() == ENOENT;
    if (!found.ReadError) found.ReadError = error.what();
  } catch (const std::exception& error) {
    if (!found.ReadError) found.ReadError = ReasonOf(error);
  }
}

// An object handed to the pool, with where its name leads (reached in the input's order,
// since the folders reached serve again), or why it leads nowhere.
struct ObjectAhead {
  std::shared_ptr<const ApplyObject> Object;
  std::optional<Place> At;
  std::string Unreached;
};

// The look at an object's file that may be made ahead of its turn, on a reader of the pool:
// it decides nothing, and is used only if the object's turn still wants it.
void LookAhead(const ObjectAhead& ahead, FileFindings& found) {
  const DiskSubject subject(ahead.Object->File);
  found.WrittenByAnotherWriter = false;
  if (!ahead.At) {
    found.Held.Clear();
    found.ReadError = ahead.Unreached;
    found.Identity.reset();
    found.Missing = false;
    return;
  }
  found.WrittenByAnotherWriter = WrittenByAnotherWriterNow(*ahead.At);
  if (!found.WrittenByAnotherWriter) InspectFile(*ahead.At, found);
}

// Which file `path` leads to now; nothing when it leads to none that can be opened.
std::optional<FileIdentity> IdentityNow(const std::string& path) {
  try {
    const DiskFilePtr file = RealFileSystem().OpenReadOnly(path);
    const FileIdentity identity = file->Identity();
    file->Close();
    return identity;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Whether `a` and `b` lead to one file at one moment: `a` is looked at again after `b`, so an
// identity that a replacement freed and another file took between two looks is not taken
// for one file.
bool OneFileNow(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = IdentityNow(a);
  const std::optional<FileIdentity> second = IdentityNow(b);
  return first && first == second && IdentityNow(a) == first;
}

class Planning final : public ApplyInputSink {
 public:
  Planning(const ApplyOptions& options, std::optional<std::chrono::milliseconds> limit, std::string shown)
      : options_(options),
        limit_(limit),
        progress_(0, options.Writing.Quiet, false),
        shown_(std::move(shown)) {}

  void Object(ApplyObject&& object) override {
    if (!pool_) StartPool(object.File);
    ObjectAhead ahead{std::make_shared<const ApplyObject>(std::move(object)), std::nullopt, {}};
    ahead.At = Reached(ahead.Object->File, ahead.Unreached);
    pool_->Add(std::move(ahead));
  }
  void Problem(std::string&& problem) override {
    // Told after the objects before it.
    Finish();
    problems_.push_back(std::move(problem));
    TellProblems();
  }

  // Takes every object handed over and not yet taken.
  void Finish() {
    if (pool_) pool_->HandOutAll();
  }

  // Whether a fault of the input was found, and told.
  bool Refused() const { return refused_; }
  const std::vector<PlannedFile>& Files() const { return files_; }
  bool Interrupted() const { return interrupted_; }

 private:
  // Each fault is told as soon as it is found, in the input's order, so however many an
  // input holds, none waits in memory for the reading's end.
  void TellProblems() {
    if (problems_.empty()) return;
    refused_ = true;
    for (const std::string& problem : problems_) ReportAbout(shown_, problem);
    problems_.clear();
  }

  // The objects' files are looked at up to --jobs at once, and each object taken in its turn.
  void StartPool(const std::string& firstFile) {
    const std::size_t jobs = JobsFor(options_.Writing.Jobs, firstFile);
    pool_.emplace(jobs, LookAhead, [this](const ObjectAhead& ahead, FileFindings& found) {
      if (!interrupted_) Take(ahead, found);
      TellProblems();
    });
  }

  void Take(const ObjectAhead& ahead, FileFindings& found) {
    const std::shared_ptr<const ApplyObject>& object = ahead.Object;
    const ApplyObject& given = *object;
    if (const std::optional<std::string> problem = NamesDisagree(given)) problems_.push_back(*problem);
    // Once the input is refused no file is looked at; a file named twice is still found, by
    // its spelling.
    if (refused_ || !problems_.empty()) return NoteRepeats(given, std::nullopt);
    const DiskSubject subject(given.File);
    PlannedFile file{object->File, PlanKind::Unchanged, nullptr, {}, {}, {}};
    file.At = ahead.At;
    if (file.At && found.WrittenByAnotherWriter) {
      found = FileFindings();
      file.Kind = PlanKind::Refused;
      file.Refusal = kWrittenByAnotherWriter;
    } else {
      // The look before the turn orders and validates; the plan that is written is made again
      // in the file's turn (PlanInTheTurn), on the file as it is then, its conditions too.
      if (found.Missing) InspectAgainInTurn(*file.At, found);
      if (!found.ReadError &&
          !options_.If.HoldFor({object->File, IsUtf8(object->File), found.Held, found.ReadError})) {
        file.Kind = PlanKind::PassedOver;
      } else {
        const ObjectPlan plan = PlanObject(*object, found.Held, found.ReadError, problems_);
        file.Kind = plan.Kind;
        file.Refusal = plan.Refusal;
        if (plan.Kind == PlanKind::Write) file.Plan = PlanInTheTurn(object, options_.If);
        if (plan.Kind == PlanKind::Write && options_.Writing.DryRun) LookAsTheWriteWould(file);
      }
    }
    NoteRepeats(*object, found.Identity);
    files_.push_back(std::move(file));
  }

  // Where the input's name for a file leads, through links only root or this user made;
  // nothing, with why in `why`, where it cannot be reached.
  std::optional<Place> Reached(const std::string& path, std::string& why) {
    try {
      return given_.Reach(path);
    } catch (const Error& error) {
      why = error.what();
      return std::nullopt;
    }
  }

  // A file being replaced shows as missing for a moment on some file systems (ntfs-3g), so
  // one found missing is inspected once more in its folder's turn, when no writer is in the
  // middle of it.
  void InspectAgainInTurn(const Place& path, FileFindings& found) {
    Interruption interruption;
    std::optional<std::string> firstFound = std::move(found.ReadError);
    try {
      WriterTurn turn(RealFileSystem(), FolderOf(path), WaitingFor(limit_, progress_));
      return InspectFile(path, found);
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
  // different texts; a file that cannot be found is compared by its spelling alone. Two
  // identities taken at different moments name one file only if both names still lead to it
  // together: other writers' replacements free identities, which other files then take.
  void NoteRepeats(const ApplyObject& object, const std::optional<FileIdentity>& identity) {
    const auto [spelled, newSpelling] = bySpelling_.try_emplace(object.File, object.Index);
    const Spelled* earlier = newSpelling ? nullptr : &*spelled;
    if (identity) {
      const auto [found, newFile] =
          byIdentity_.emplace(std::make_pair(identity->Device, identity->Inode), &*spelled);
      if (!newFile && OneFileNow(found->second->first, object.File)) {
        earlier = found->second;
      } else if (!newFile) {
        found->second = &*spelled;
      }
    }
    if (!earlier) return;
    problems_.push_back(ObjectLabel(object.Index, &object.File) + ": " +
                        std::string(KeyOfUse(ApplyUse::NamesFile).Name) + kSameFileAs +
                        ObjectLabel(earlier->second, &earlier->first));
  }

  const ApplyOptions& options_;
  const std::optional<std::chrono::milliseconds> limit_;
  WriteProgress progress_;
  const std::string shown_;
  std::vector<PlannedFile> files_;
  // Found and not yet told.
  std::vector<std::string> problems_;
  bool refused_ = false;
  // The first object of each spelling, and of each file by its identity.
  using Spelled = std::pair<const std::string, std::size_t>;
  std::unordered_map<std::string, std::size_t> bySpelling_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, const Spelled*> byIdentity_;
  bool interrupted_ = false;
  GivenPaths given_;
  std::optional<ReadPool<ObjectAhead, FileFindings>> pool_;
};

int RunApply(ApplyOptions& options) {
  const auto limit = WaitLimit(options.Writing);
  const bool conditionsRead = options.If.Read();
  if (!limit || !conditionsRead) return kUsageError;
  const std::string shown = InputName(options.Input);
  Planning planning(options, *limit, shown);
  try {
    InputFile input(options.Input);
    ApplyReadAhead(input, options.Csv ? ReadApplyCsv : ReadApplyInput).HandOver(planning);
    planning.Finish();
  } catch (const Error& error) {
    planning.Finish();
    if (planning.Interrupted()) return Interrupted();
    ReportAbout(shown, error.what());
    return kUsageError;
  }
  if (planning.Interrupted()) return Interrupted();
  if (planning.Refused()) {
    ReportAbout(shown, kInputRefused);
    return kUsageError;
  }
  return RunPlanned(planning.Files(), options.Writing, *limit, true);
}

}  // namespace

void AddApplyCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* apply = app.add_subcommand("apply",
                                       "Make each file's tags equal to its object in JSON shaped as show "
                                       "--json prints it, or in CSV as show --csv does.");
  options->If.AddOption(*apply);
  AddWritingOptions(*apply, options->Writing, true);
  apply->add_flag("--csv", options->Csv,
                  "Read CSV as show --csv prints it: a header row of keys, then a row per file");
  apply->add_option("JSON-FILE", options->Input,
                    "The JSON to apply: arrays, or one object a line (with --csv, the CSV); - or none reads "
                    "standard input");
  apply->footer("The keys of --if are show's (belvane-cli help show).");
  apply->callback([options, &exitCode] { exitCode = RunApply(*options); });
}

}  // namespace belvane::cli
