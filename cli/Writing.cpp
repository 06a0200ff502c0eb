#include "cli/Writing.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "cli/DiskNotice.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/WriteProgress.h"
#include "io/DiskWatch.h"
#include "io/FileSystem.h"

namespace belvane::cli {
namespace {

// A signal handler may set a flag of this type; it should do little more, as most library calls
// are not allowed there.
volatile sig_atomic_t interrupted = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// Ends the process as `signal` would have without us.
void EndAs(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A second signal ends the process at once, and so does the first while a call waits on the
// disk: the thread in it might never come back to see the request.
void NoteInterruption(int signal) {
  if (interrupted != 0 || DiskCallLasted(kStuckAfter)) return EndAs(signal);
  interrupted = signal;
}

// There is one set of saved handlers, so only one Interruption may exist at a time; a second would
// save our own handler over the earlier ones.
struct sigaction previous[std::size(kStopSignals)];

}  // namespace

void AddWritingOptions(CLI::App& command, WritingOptions& options, bool keepsModificationTime) {
  command.add_flag("--dry-run", options.dryRun, "Print what would change in each file; write nothing");
  command.add_flag("-q,--quiet", options.quiet, "Draw no progress and print no unchanged lines");
  command.add_option("--wait", options.wait,
                     "Wait at most SECONDS for another writer of a file's folder; none: as long as it takes");
  if (keepsModificationTime) {
    command.add_flag("--keep-mtime", options.keepModificationTime,
                     "Give each new version its old modification time");
  }
}

// An empty outer value means a refused text, already reported; an empty inner one means no limit.
std::optional<std::optional<std::chrono::milliseconds>> WaitLimit(const WritingOptions& options) {
  if (options.wait.empty()) return std::optional<std::chrono::milliseconds>();
  double seconds = 0;
  const char* end = options.wait.data() + options.wait.size();
  const auto [last, failure] = std::from_chars(options.wait.data(), end, seconds);
  // A day's worth of years is as good as no limit, and keeps the milliseconds in range.
  constexpr double kLongest = 1e9;
  // The whole text must be used, so "5s" fails; "inf" and "nan" do parse and are caught by the
  // finite test.
  if (failure != std::errc() || last != end || !std::isfinite(seconds) || seconds < 0 || seconds > kLongest) {
    ReportAbout("--wait", "\"" + options.wait + "\" is not a number of seconds");
    return std::nullopt;
  }
  // Rounded up, so a tiny wait does not become none: 0.0001 seconds is 0.1 ms and gives 1 ms.
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

Interruption::Interruption() {
  // Cleared before the handlers go in, so a signal from an earlier run does not count and a new
  // one is not lost.
  interrupted = 0;
  struct sigaction action {};
  action.sa_handler = NoteInterruption;
  sigemptyset(&action.sa_mask);
  // Calls in flight go on, so no read or write fails for the signal's sake.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &action, &previous[i]);
}

Interruption::~Interruption() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &previous[i], nullptr);
}

bool Interruption::Requested() { return interrupted != 0; }

void Interruption::EndNow() {
  const int signal = interrupted != 0 ? static_cast<int>(interrupted) : SIGINT;
  EndAs(signal);
  // Only where this thread blocks the signal does it come back here.
  ::_exit(128 + signal);
}

// 128 + 2 is 130, given for SIGTERM as well.
int Interruption::ExitStatus() { return 128 + SIGINT; }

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

void ReportInterruption(const std::string& file) {
  // An empty name means there is no file to report the stop against.
  if (file.empty()) return ReportProblem("interrupted; nothing more was written");
  ReportAbout(file, "interrupted; this file and those after it are as they were");
}

}  // namespace belvane::cli
