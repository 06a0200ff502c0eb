/*
 * Gathers standard output in one buffer for the whole process and sends standard error straight to
 * its descriptor. WriteError runs the thread's hook, flushes that buffer, then writes the message.
 * The first failed write marks the Output as failed for good, which FinishOutput turns into a
 * message and a false result.
 */
#include "cli/Output.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "io/Paths.h"

namespace belvane::cli {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// False when the descriptor refused the bytes; a short write is carried on from where it ended.
bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

thread_local std::function<void()> beforeMessage;

}  // namespace

// The hook set before waits in outer_ and does not run while this one lives; nested ones must end
// in reverse order for it to be put back.
BeforeEachMessage::BeforeEachMessage(std::function<void()> before) : outer_(std::move(beforeMessage)) {
  beforeMessage = std::move(before);
}

BeforeEachMessage::~BeforeEachMessage() { beforeMessage = std::move(outer_); }

Output::Output(int descriptor, std::size_t blockSize, bool eachLine)
    : descriptor_(descriptor), blockSize_(blockSize), eachLine_(eachLine) {}

void Output::Write(std::string_view text) {
  if (failed_) return;
  // A text as long as a block goes out as it stands, so a huge tag is never copied again.
  if (text.size() >= blockSize_) {
    // What is held is older than this text, so it goes first; if that fails, the text is dropped.
    Flush();
    if (!failed_ && !WriteAll(descriptor_, text)) failed_ = true;
    return;
  }
  held_.append(text);
  if (held_.size() >= blockSize_ || (eachLine_ && text.find('\n') != std::string_view::npos)) Flush();
}

void Output::Flush() {
  if (!failed_ && !WriteAll(descriptor_, held_)) failed_ = true;
  held_.clear();
}

Output& StandardOutput() {
  static Output output(STDOUT_FILENO, kBlockSize, ::isatty(STDOUT_FILENO) == 1);
  return output;
}

void WriteError(std::string_view text) {
  // The hook may itself print to standard output, so it runs before the flush.
  if (beforeMessage) beforeMessage();
  StandardOutput().Flush();
  WriteAll(STDERR_FILENO, text);
}

void DrawOnTerminal(std::string_view text) { WriteAll(STDERR_FILENO, text); }

void ReportProblem(std::string_view problem) {
  std::string line = "belvane-cli: ";
  line += WithControlsSpelled(problem);
  line += '\n';
  WriteError(line);
}

bool FinishOutput() {
  Output& output = StandardOutput();
  output.Flush();
  if (!output.Failed()) return true;
  // The Output has failed by now, so the flush within WriteError writes nothing more.
  ReportProblem("the output could not be written");
  return false;
}

}  // namespace belvane::cli
