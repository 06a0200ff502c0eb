#include "cli/DiskNotice.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "cli/Interruption.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "io/DiskWatch.h"

namespace belvane::cli {
namespace {

constexpr const char* kNoAnswer = "no answer from the disk for ";
constexpr const char* kSeconds = " s";

// On a terminal the line the notice goes on may hold the progress line, which is never wider
// than the terminal less one column: it is blanked first.
std::string BlankedLine() {
  winsize size{};
  if (::isatty(STDERR_FILENO) != 1 || ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    return {};
  return "\r" + std::string(size.ws_col - 1u, ' ') + "\r";
}

// Goes out at once, without what standard output holds: the main thread may be writing it.
void SayNoAnswer(const DiskStall& stall) {
  const std::string message = kNoAnswer + std::to_string(kNoAnswerAfter.count()) + kSeconds;
  const std::string line =
      stall.Subject.empty() ? "belvane-cli: " + message : MessageAbout(stall.Subject, message);
  DrawOnTerminal(BlankedLine() + line + "\n");
  // Ctrl+C came before the disk was known to be stuck, and the main thread cannot act on it.
  if (Interruption::Requested()) Interruption::EndNow();
}

}  // namespace

void StartDiskNotice() {
  if (!StartDiskWatcher(kNoAnswerAfter, SayNoAnswer)) return;
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

}  // namespace belvane::cli
