#include "cli/ApplyCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/ApplyInput.h"
#include "cli/ApplyPlan.h"
#include "cli/Arguments.h"
#include "cli/EditPreview.h"
#include "cli/Output.h"
#include "cli/TextDisplay.h"
#include "cli/WriteProgress.h"
#include "vqf/Batch.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {
namespace {

struct ApplyOptions {
  bool dryRun = false;
  std::string input = "-";
};

void PrintProblem(const std::string& problem) { ReportProblem("apply: " + problem); }

std::optional<std::string> ReadAll(int descriptor) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got == 0) return text;
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

std::optional<std::string> ReadInput(const std::string& source) {
  const bool standardInput = source == "-";
  const std::string shown = standardInput ? "standard input" : ShownPath(source);
  const int descriptor = standardInput ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    PrintProblem(shown + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::optional<std::string> text = ReadAll(descriptor);
  int error = errno;
  if (!standardInput && ::close(descriptor) != 0 && text) {
    error = errno;
    text.reset();
  }
  if (!text) PrintProblem(shown + ": " + std::strerror(error));
  return text;
}

// Two objects for one file, however spelled (links, "./"), would write it twice from
// different texts; a file that cannot be found is compared by its spelling alone.
std::vector<std::string> RepeatedFiles(const std::vector<ApplyObject>& objects) {
  std::vector<std::string> problems;
  std::map<std::pair<dev_t, ino_t>, const ApplyObject*> byIdentity;
  std::map<std::string, const ApplyObject*> bySpelling;
  for (const auto& object : objects) {
    const ApplyObject* earlier = nullptr;
    struct stat info {};
    if (::stat(object.file.c_str(), &info) == 0) {
      earlier = byIdentity.emplace(std::make_pair(info.st_dev, info.st_ino), &object).first->second;
    }
    const ApplyObject* sameSpelling = bySpelling.emplace(object.file, &object).first->second;
    if (earlier == &object || earlier == nullptr) earlier = sameSpelling;
    if (earlier == &object) continue;
    problems.push_back(ObjectLabel(object.index, &object.file) + ": file: the same file as " +
                       ObjectLabel(earlier->index, &earlier->file));
  }
  return problems;
}

struct PlannedFile {
  const ApplyObject* object;
  HeaderSummary held;
  FilePlan plan;
};

std::vector<PlannedFile> PlanAll(const std::vector<ApplyObject>& objects,
                                 std::vector<std::string>& problems) {
  std::vector<PlannedFile> planned;
  planned.reserve(objects.size());
  for (const auto& object : objects) {
    PlannedFile file{&object, {}, {}};
    std::optional<std::string> readError;
    try {
      InspectHeader(object.file, file.held);
    } catch (const std::exception& error) {
      readError = error.what();
    }
    file.plan = PlanFile(object, file.held, readError, problems);
    planned.push_back(std::move(file));
  }
  return planned;
}

// Each line goes out at once, so whoever reads it learns of a file as soon as it is done.
void PrintStatus(const char* status, const std::string& file) {
  Output& out = StandardOutput();
  out.Write(std::string(status) + " " + ShownPath(file) + "\n");
  out.Flush();
}

// The files that are not written, reported in the array's order between the written ones.
class Reporter {
 public:
  Reporter(const std::vector<PlannedFile>& planned, WriteProgress& progress)
      : planned_(planned), progress_(progress) {}

  // Reports every file before the next one to write, and returns that one.
  const PlannedFile* UpToNextWrite() {
    for (; next_ < planned_.size(); ++next_) {
      const PlannedFile& file = planned_[next_];
      if (file.plan.kind == FilePlan::Kind::Write) return &planned_[next_++];
      if (file.plan.kind == FilePlan::Kind::Unchanged) {
        PrintStatus("unchanged", file.object->file);
      } else {
        progress_.ReportRefusal(file.object->file, file.plan.refusal);
        PrintStatus("refused", file.object->file);
        anyRefused_ = true;
      }
    }
    return nullptr;
  }

  bool AnyRefused() const { return anyRefused_; }

 private:
  const std::vector<PlannedFile>& planned_;
  WriteProgress& progress_;
  std::size_t next_ = 0;
  bool anyRefused_ = false;
};

int WritePlanned(const std::vector<PlannedFile>& planned) {
  WriteProgress progress(::isatty(STDERR_FILENO) == 1);
  Reporter reporter(planned, progress);
  std::vector<BatchEntry> entries;
  for (const auto& file : planned)
    if (file.plan.kind == FilePlan::Kind::Write) entries.push_back({file.object->file, file.plan.edits});

  BatchCallbacks callbacks = progress.Callbacks();
  // "written?": the file holds its new version, but a step after that failed.
  const char* status = "written";
  const auto started = callbacks.FileStarted;
  callbacks.FileStarted = [&](const std::string& name) {
    reporter.UpToNextWrite();
    status = "written";
    started(name);
  };
  const auto fileFailed = callbacks.FileFailed;
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure kind) {
    status = kind == FileAfterFailure::Replaced ? "written?" : "failed";
    fileFailed(name, reason, kind);
  };
  const auto finished = callbacks.FileFinished;
  callbacks.FileFinished = [&](const std::string& name) {
    finished(name);
    PrintStatus(status, name);
  };
  const int failures = WriteBatch("", entries, callbacks);
  reporter.UpToNextWrite();
  return failures > 0 || reporter.AnyRefused() ? 1 : 0;
}

int PreviewPlanned(const std::vector<PlannedFile>& planned) {
  WriteProgress progress(false);
  bool anyRefused = false;
  for (const auto& file : planned) {
    switch (file.plan.kind) {
      case FilePlan::Kind::Unchanged:
        PrintStatus("unchanged", file.object->file);
        break;
      case FilePlan::Kind::Refused:
        progress.ReportRefusal(file.object->file, file.plan.refusal);
        PrintStatus("refused", file.object->file);
        anyRefused = true;
        break;
      case FilePlan::Kind::Write:
        PrintPreview(StandardOutput(), file.object->file, ChangesOf(file.held, file.plan.edits));
        break;
    }
  }
  return anyRefused ? 1 : 0;
}

int Refuse(const std::vector<std::string>& problems) {
  for (const auto& problem : problems) PrintProblem(problem);
  ReportProblem("apply: nothing was written");
  return kUsageError;
}

int RunApply(const ApplyOptions& options) {
  const std::optional<std::string> text = ReadInput(options.input);
  if (!text) return kUsageError;
  const ApplyInput input = ParseApplyInput(*text);
  if (!input.problems.empty()) return Refuse(input.problems);
  const std::vector<std::string> repeated = RepeatedFiles(input.objects);
  if (!repeated.empty()) return Refuse(repeated);
  std::vector<std::string> problems;
  const std::vector<PlannedFile> planned = PlanAll(input.objects, problems);
  if (!problems.empty()) return Refuse(problems);

  return options.dryRun ? PreviewPlanned(planned) : WritePlanned(planned);
}

}  // namespace

void AddApplyCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* apply = app.add_subcommand(
      "apply", "Make each file's tags equal to its object in JSON shaped as show --json prints it.");
  apply->add_flag("--dry-run", options->dryRun, "Print what would change in each file; write nothing");
  apply->add_option("JSON-FILE", options->input, "The JSON array to apply; - or none reads standard input");
  apply->callback([options, &exitCode] { exitCode = RunApply(*options); });
}

}  // namespace belvane::cli
