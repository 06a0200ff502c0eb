#include "cli/Interruption.h"

#include <signal.h>

#include <iterator>

#include "cli/Messages.h"
#include "cli/Output.h"

namespace belvane::cli {
namespace {

constexpr const char* kNothingMoreWritten = "interrupted; nothing more was written";
constexpr const char* kFileAndLaterUnwritten = "interrupted; this file and those after it are as they were";

volatile sig_atomic_t interrupted = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// A second signal ends the process as the first would have without us.
void NoteInterruption(int signal) {
  if (interrupted != 0) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  interrupted = 1;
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

int Interruption::ExitStatus() { return 128 + SIGINT; }

void ReportInterruption(const std::string& file) {
  if (file.empty()) return ReportProblem(kNothingMoreWritten);
  ReportAbout(file, kFileAndLaterUnwritten);
}

}  // namespace belvane::cli
