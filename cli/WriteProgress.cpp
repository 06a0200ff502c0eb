/*
 * Keeps one progress line on the terminal's standard error while files are worked on, and prints
 * messages and outcomes around it. `line_` holds what is drawn now, and is empty when nothing is.
 * Start sets the file, Draw replaces the line, and whatever prints something else calls Clear
 * first so that its text does not run into the line.
 */
#include "cli/WriteProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "cli/Messages.h"
#include "cli/Output.h"
#include "io/Paths.h"

namespace belvane::cli {
namespace {

constexpr std::size_t kDefaultWidth = 80;
constexpr const char* kCut = "...";
constexpr const char* kWaitingForWriter = "waiting for another writer of this folder";

const char* WordFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::Written:
      return "written";
    case Outcome::WrittenMaybe:
      return "written?";
    case Outcome::Failed:
      return "failed";
    case Outcome::Refused:
      return "refused";
    case Outcome::Unchanged:
      return "unchanged";
    case Outcome::Renamed:
      return "renamed";
    case Outcome::RenamedMaybe:
      return "renamed?";
    case Outcome::WouldRename:
      return "would rename";
  }
  return "";
}

// The terminal's columns, less one, so the line never wraps and "\r" always reaches its start.
std::size_t LineWidth() {
  winsize size{};
  const bool known = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  return (known ? size.ws_col : kDefaultWidth) - 1;
}

// In UTF-8 each byte after a character's first has the top bits 10, so the two bytes of "é" count
// once.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

std::size_t Columns(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), StartsCharacter));
}

// The end of `name` that fits in `columns`, its start replaced by "..." when cut.
std::string Fitted(const std::string& name, std::size_t columns) {
  if (Columns(name) <= columns) return name;
  const std::size_t cut = std::strlen(kCut);
  // With no room for a character beside the dots, only dots are left: 2 columns give "..".
  if (columns <= cut) return std::string(kCut).substr(0, columns);
  std::size_t from = name.size();
  // Walks back from the end and counts only at a character's first byte, so no character is split.
  // For abcdefgh.vqf in 8 columns it keeps 5 characters and gives ...h.vqf.
  for (std::size_t kept = 0; from > 0 && kept < columns - cut;) {
    --from;
    if (StartsCharacter(name[from])) ++kept;
  }
  return kCut + name.substr(from);
}

}  // namespace

// `width_` is worked out from `drawn_`, so the class must declare `drawn_` before it.
WriteProgress::WriteProgress(std::size_t total, bool quiet, bool draws)
    : drawn_(draws && !quiet && ::isatty(STDERR_FILENO) == 1),
      quiet_(quiet),
      total_(total),
      width_(drawn_ ? LineWidth() : kDefaultWidth) {}

WriteProgress::~WriteProgress() { Clear(); }

// The callbacks hold `this`, so the object must stay in place for as long as they can be called.
BatchCallbacks WriteProgress::Callbacks() {
  BatchCallbacks callbacks;
  callbacks.FileStarted = [this](const std::string& name) { Start(name); };
  callbacks.Progress = [this](int percent) { Draw(percent); };
  callbacks.FileFailed = [this](const std::string& name, const std::string& reason, FileAfterFailure) {
    ReportFailure(name, reason);
  };
  return callbacks;
}

void WriteProgress::ReportFailure(const std::string& name, const std::string& reason) {
  Clear();
  ReportAbout(name, reason);
}

void WriteProgress::ReportNotice(const std::string& directory, const std::optional<LockHolder>& holder) {
  Clear();
  std::string message = kWaitingForWriter;
  if (holder) message += " (" + DescribeHolder(*holder) + ")";
  ReportAbout(directory, message);
  // The line goes on below it, showing the file that waits.
  Draw(std::max(percent_, 0));
}

void WriteProgress::ReportStatus(Outcome outcome, const std::string& name) {
  // Quiet hides only the unchanged files; other outcomes are still printed.
  if (quiet_ && outcome == Outcome::Unchanged) return;
  Clear();
  StandardOutput().Write(std::string(WordFor(outcome)) + " " + ShownPath(name) + "\n");
}

void WriteProgress::Start(const std::string& name) {
  ++started_;
  name_ = ShownPath(name);
  // No percentage is -1, so the Draw(0) below is not skipped when the line still shows the file
  // before at 0%.
  percent_ = -1;
  Draw(0);
}

// The rewrite may report more than 100 when the new header is longer; the line shows 100.
void WriteProgress::Draw(int percent) {
  if (!drawn_) return;
  const int shown = std::clamp(percent, 0, 100);
  // A repeated percentage is not drawn again, unless Clear has taken the line away, as
  // ReportNotice does before it redraws.
  if (shown == percent_ && !line_.empty()) return;
  percent_ = shown;
  const std::string count = std::to_string(started_) + "/" + std::to_string(total_) + " ";
  const std::string tail = " " + std::to_string(shown) + "%";
  // The sizes are unsigned, so the test keeps a narrow terminal from wrapping below zero. With
  // width 79, "3/12 " and " 45%" leave 79 - 5 - 4 = 70 columns for the name.
  const std::size_t room = width_ > count.size() + tail.size() ? width_ - count.size() - tail.size() : 0;
  const std::string line = count + Fitted(name_, room) + tail;
  // Spaces cover what a longer line before left.
  const std::size_t left = Columns(line_) > Columns(line) ? Columns(line_) - Columns(line) : 0;
  // The backspaces bring the cursor back over the covering spaces to the end of the new text.
  DrawOnTerminal("\r" + line + std::string(left, ' ') + std::string(left, '\b'));
  line_ = line;
}

void WriteProgress::Clear() {
  // Draw fills `line_` only when drawing is on, so without a terminal nothing is sent here.
  if (line_.empty()) return;
  DrawOnTerminal("\r" + std::string(Columns(line_), ' ') + "\r");
  line_.clear();
}

}  // namespace belvane::cli
