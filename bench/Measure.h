#pragma once
// Timing a piece of work side by side with the limit it is held against: the two run in
// turn, in the same process and on the same files, so a noisy machine slows both alike.
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace belvane::bench {

using Work = std::function<void()>;
// Work that times itself and returns its seconds, for one whose setting up or tearing down
// is not part of what is measured.
using TimedWork = std::function<double()>;

double SecondsOf(const Work& work);
double Median(std::vector<double> values);

struct Pairing {
  std::vector<double> subject;
  std::vector<double> limit;
  double SubjectMedian() const { return Median(subject); }
  double LimitMedian() const { return Median(limit); }
  double Ratio() const { return SubjectMedian() / LimitMedian(); }
};

// One untimed round of each first, then `runs` timed rounds. The order flips every round
// (AB BA AB ...) so neither side always runs on a cache the other has just warmed.
Pairing Alternate(int runs, const Work& subject, const Work& limit);
// The same for work that times itself.
Pairing AlternateTimed(int runs, const TimedWork& subject, const TimedWork& limit);

// Raised by a subject that was stopped because it ran past the time it was allowed.
class OverTime : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// For work whose length is not known beforehand, such as one that grows faster than its
// input: the first round of each side, timed, tells how many more fit in `budget` seconds
// (up to `runs`). When not even one more fits, that first round is the figure, since a
// second would double the wait and change little. Empty when the subject raised OverTime.
std::optional<Pairing> AlternateWithin(int runs, double budget, const Work& subject, const Work& limit);

// One row of the results table, in Markdown so README can take it as printed.
struct Row {
  std::string benchmark;
  std::string measured;  // e.g. "0.71 s" or "12.3 ms"
  std::string limit;     // what it is held against, with its figure
  std::string figure;    // the ratio or the time the goal is about
  std::string goal;
  bool met = false;
};

// A count of files or objects as the rows name it.
inline std::string Count(std::size_t count) { return std::to_string(count); }
std::string FormatSeconds(double seconds);
std::string FormatRatio(double ratio);
// Bytes in megabytes of 10^6, as "83.3 MB".
std::string FormatMegabytes(std::size_t bytes);
void PrintRow(const Row& row);
// With `verdict` in place of "met" or "NOT met" when it is not empty: for a row with no goal
// of its own, or one whose goal could not be decided.
void PrintRow(const Row& row, const std::string& verdict);
// A row whose figure is the ratio of the two medians, met at `goal` or below.
void PrintRatioRow(const std::string& benchmark, const std::string& subjectLabel,
                   const std::string& limitLabel, const Pairing& pairing, double goal);

}  // namespace belvane::bench
