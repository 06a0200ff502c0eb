#pragma once
// Timing a piece of work side by side with the limit it is held against: the two run in
// turn, in the same process and on the same files, so a noisy machine slows both alike.
#include <functional>
#include <string>
#include <vector>

namespace belvane::bench {

using Work = std::function<void()>;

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

// One row of the results table, in Markdown so README can take it as printed.
struct Row {
  std::string benchmark;
  std::string measured;  // e.g. "0.71 s" or "12.3 ms"
  std::string limit;     // what it is held against, with its figure
  std::string figure;    // the ratio or the time the goal is about
  std::string goal;
  bool met = false;
};

std::string FormatSeconds(double seconds);
std::string FormatRatio(double ratio);
void PrintRow(const Row& row);

}  // namespace belvane::bench
