#include "cli/WritingOptions.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "cli/Interruption.h"
#include "cli/Jobs.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/WriteProgress.h"
#include "io/DiskWatch.h"
#include "io/FileSystem.h"

namespace belvane::cli {

void AddWritingOptions(CLI::App& command, WritingOptions& options, bool keepsModificationTime) {
  command.add_flag("--dry-run", options.DryRun, "Print what would change in each file; write nothing");
  command.add_flag("-q,--quiet", options.Quiet, "Draw no progress and print no unchanged lines");
  command
      .add_option("--wait", options.Wait,
                  "Wait at most SECONDS for another writer of a file's folder; none: as long as it takes")
      ->type_name("SECONDS");
  // write and apply write folders at once; rename renames one file at a time.
  AddJobsOption(command, options.Jobs, keepsModificationTime);
  if (keepsModificationTime) {
    command.add_flag("--keep-mtime", options.KeepModificationTime,
                     "Give each new version its old modification time");
  }
}

std::optional<std::optional<std::chrono::milliseconds>> WaitLimit(const WritingOptions& options) {
  if (options.Wait.empty()) return std::optional<std::chrono::milliseconds>();
  double seconds = 0;
  const char* end = options.Wait.data() + options.Wait.size();
  const auto [last, failure] = std::from_chars(options.Wait.data(), end, seconds);
  // A day's worth of years is as good as no limit, and keeps the milliseconds in range.
  constexpr double kLongest = 1e9;
  if (failure != std::errc() || last != end || !std::isfinite(seconds) || seconds < 0 || seconds > kLongest) {
    ReportAbout("--wait", "\"" + options.Wait + "\" is not a number of seconds");
    return std::nullopt;
  }
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

TurnWaiting WaitingFor(std::optional<std::chrono::milliseconds> limit, WriteProgress& progress) {
  TurnWaiting waiting;
  waiting.Limit = limit;
  auto told = std::make_shared<std::set<std::string>>();
  waiting.Notice = [told, &progress](const std::string& directory, const std::optional<LockHolder>& holder) {
    if (!told->insert(directory).second) return;
    // The folder named in full, as a rename asks for "." when it is the working one.
    std::string shown = directory;
    try {
      shown = RealFileSystem().Resolve(directory);
    } catch (const std::exception&) {
    }
    progress.ReportNotice(shown, holder);
  };
  waiting.Cancelled = [] { return Interruption::Requested(); };
  return waiting;
}

}  // namespace belvane::cli
