#pragma once
// Everything belvane-cli prints goes out through here. Standard output is gathered into
// large blocks, since a show of ten thousand files would otherwise spend its time in small
// writes; standard error goes out at once, after whatever standard output still holds, so
// the two keep their order when they reach the same place.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace belvane::cli {

class Output {
 public:
  // Gathers up to `blockSize` bytes before it writes; with `eachLine`, writes at every line's
  // end too, so a person at a terminal sees each line when it is complete.
  Output(int descriptor, std::size_t blockSize, bool eachLine);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view text);
  // Writes what is gathered.
  void Flush();
  // Whether any write has failed; what came after one is dropped.
  bool Failed() const { return failed_; }

 private:
  int descriptor_;
  std::size_t blockSize_;
  bool eachLine_;
  std::string held_;
  bool failed_ = false;
};

Output& StandardOutput();

// While it lives, `before` runs on this thread ahead of each write to standard error, so a
// pool reading ahead hands out the files before a message that must follow them.
class BeforeEachMessage {
 public:
  explicit BeforeEachMessage(std::function<void()> before);
  ~BeforeEachMessage();
  BeforeEachMessage(const BeforeEachMessage&) = delete;
  BeforeEachMessage& operator=(const BeforeEachMessage&) = delete;

 private:
  std::function<void()> outer_;
};

// Writes `text` to standard error now. A failure there has nowhere to be reported.
void WriteError(std::string_view text);

// Writes `text` to standard error now, without what standard output holds: for a progress
// line, which only a terminal gets, where standard output, if it is the terminal too, has
// gone out line by line already.
void DrawOnTerminal(std::string_view text);

// "belvane-cli: PROBLEM" and a line break, on standard error.
void ReportProblem(std::string_view problem);

// Writes what standard output still holds. False, after saying so on standard error, when any
// of standard output was lost, since a listing cut short must not pass for a whole one.
bool FinishOutput();

}  // namespace belvane::cli
