#include "cli/Interruption.h"

#include <signal.h>
#include <unistd.h>

#include <iterator>

#include "cli/DiskNotice.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "io/DiskWatch.h"

namespace belvane::cli {
namespace {

constexpr const char* kNothingMoreWritten = "interrupted; nothing more was written";
constexpr const char* kFileAndLaterUnwritten = "interrupted; this file and those after it are as they were";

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

struct sigaction previous[std::size(kStopSignals)];

}  // namespace

Interruption::Interruption() {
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

int Interruption::ExitStatus() { return 128 + SIGINT; }

void ReportInterruption(const std::string& file) {
  if (file.empty()) return ReportProblem(kNothingMoreWritten);
  ReportAbout(file, kFileAndLaterUnwritten);
}

}  // namespace belvane::cli
