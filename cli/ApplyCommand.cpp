#include "cli/ApplyCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/WriteProgress.h"
#include "cli/Writing.h"
#include "io/Directories.h"
#include "io/DiskWatch.h"
#include "io/Paths.h"
#include "io/PosixFile.h"
#include "io/PosixFileSystem.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {
namespace {

struct ApplyOptions {
  WritingOptions writing;
  std::string input = "-";
};

// The file open for reading, as the inspection opens it, with the one look at its status
// telling its identity too, so a file costs apply no more system calls than show.
struct OpenedFile {
  std::unique_ptr<PosixFile> file;
  FileIdentity identity;
};

OpenedFile OpenToLook(const std::string& path) {
  const DiskCall call("open");
  int descriptor;
  // O_NONBLOCK: a named pipe is refused below, not waited on.
  while ((descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
    if (errno != EINTR) ThrowLookupError(errno, path);
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) {
    const int error = errno;
    ::close(descriptor);
    ThrowErrno(error);
  }
  // Handed the size, the file need not read once more to find where it ends.
  OpenedFile opened{std::make_unique<PosixFile>(descriptor, info.st_size), {}};
  if (!S_ISREG(info.st_mode)) throw IoError(messages::kNotRegularFile);
  opened.identity = StatusFromStat(info).Identity;
  return opened;
}

// One object's file as looking at it found it.
struct Look {
  HeaderSummary held;
  std::optional<std::string> readError;
  std::optional<FileIdentity> identity;
};

// Looks at the file into `look`, whose room is kept from object to object; `settle` runs
// with the file open before it is closed.
template <class Settle>
void LookAt(const std::string& path, Look& look, Settle settle) {
  look.held.Clear();
  look.readError.reset();
  look.identity.reset();
  try {
    OpenedFile opened = OpenToLook(path);
    look.identity = opened.identity;
    try {
      InspectHeader(*opened.file, look.held);
    } catch (const std::exception& error) {
      look.readError = error.what();
    }
    settle(look, *opened.file);
    opened.file->Close();
  } catch (const std::exception& error) {
    if (!look.readError) look.readError = error.what();
  }
}

class Planning final : public ApplyInputSink {
 public:
  Planning(const ApplyOptions& options, std::optional<std::chrono::milliseconds> limit)
      : options_(options), limit_(limit), progress_(0, options.writing.quiet, false) {}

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
    const DiskSubject subject(object.file);
    ObjectPlan plan;
    PlannedFile file{object.file, PlannedFile::Kind::Unchanged, nullptr, {}, {}};
    const bool dryRun = options_.writing.dryRun;
    const auto settle = [&](Look& look, File& source) {
      plan = PlanObject(object, look.held, look.readError, problems_);
      if (plan.kind != ObjectPlan::Kind::Write) return;
      file.kind = PlannedFile::Kind::Write;
      file.edits = std::make_shared<const TagEdits>(std::move(plan.edits));
      // A real run is left to the batch, which finds in the file's turn whether it would
      // change, and says why it cannot be written in the words the window uses too.
      if (!dryRun) return;
      try {
        Settle(file, source, look.held);
      } catch (const std::exception& error) {
        plan = {ObjectPlan::Kind::Refused, {}, error.what()};
      }
    };
    Look& look = look_;
    LookAt(object.file, look, settle);
    if (look.readError == messages::kFileNotFound) LookAgain(object.file, look, settle);
    // A file never opened is planned with only why not.
    if (!look.identity) plan = PlanObject(object, look.held, look.readError, problems_);
    if (plan.kind == ObjectPlan::Kind::Refused) {
      file.kind = PlannedFile::Kind::Refused;
      file.refusal = plan.refusal;
      file.edits.reset();
    }
    NoteRepeats(object, look.identity);
    files_.push_back(std::move(file));
  }

  // A file being replaced shows as missing for a moment on some file systems (ntfs-3g), so
  // one found missing is looked at once more in its folder's turn, when no writer is in
  // the middle of it.
  template <class Settle>
  void LookAgain(const std::string& path, Look& look, Settle settle) {
    Interruption interruption;
    try {
      WriterTurn turn(RealFileSystem(), DirectoryOf(path), WaitingFor(limit_, progress_));
      return LookAt(path, look, settle);
    } catch (const Cancelled&) {
      interrupted_ = true;
    } catch (const TurnTimedOut& error) {
      look = Look();
      look.readError = error.what();
      return;
    } catch (const std::exception&) {
      // The folder cannot be looked at either: the file is missing as first found.
    }
    look = Look();
    look.readError = messages::kFileNotFound;
  }

  // Two objects for one file, however spelled (links, "./"), would write it twice from
  // different texts; a file that cannot be found is compared by its spelling alone.
  void NoteRepeats(const ApplyObject& object, const std::optional<FileIdentity>& identity) {
    const auto [spelled, newSpelling] = bySpelling_.try_emplace(object.file, object.index);
    const Spelled* earlier = newSpelling ? nullptr : &*spelled;
    if (identity) {
      const auto [found, newFile] =
          byIdentity_.emplace(std::make_pair(identity->Device, identity->Inode), &*spelled);
      if (!newFile) earlier = found->second;
    }
    if (!earlier) return;
    problems_.push_back(ObjectLabel(object.index, &object.file) + ": file: the same file as " +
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
  Look look_;
};

int RunApply(const ApplyOptions& options) {
  const auto limit = WaitLimit(options.writing);
  if (!limit) return kUsageError;
  const ApplySource source{options.input};
  Planning planning(options, *limit);
  const std::optional<std::string> unreadable = ApplyReadAhead(source).HandOver(planning);
  if (planning.Interrupted()) {
    ReportInterruption("");
    return Interruption::ExitStatus();
  }
  if (unreadable) {
    ReportAbout(source.Shown(), *unreadable);
    return kUsageError;
  }
  if (!planning.Problems().empty()) {
    for (const std::string& problem : planning.Problems()) ReportAbout(source.Shown(), problem);
    ReportAbout(source.Shown(), "refused; nothing was written");
    return kUsageError;
  }
  return RunPlanned(planning.Files(), options.writing, *limit, true);
}

}  // namespace

void AddApplyCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* apply = app.add_subcommand(
      "apply", "Make each file's tags equal to its object in JSON shaped as show --json prints it.");
  AddWritingOptions(*apply, options->writing, true);
  apply->add_option("JSON-FILE", options->input,
                    "The JSON to apply: arrays, or one object a line; - or none reads standard input");
  apply->callback([options, &exitCode] { exitCode = RunApply(*options); });
}

}  // namespace belvane::cli
