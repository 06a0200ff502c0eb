/*
 * Times two pieces of work in turn, keeps the seconds of each side in a Pairing and prints the
 * comparison as table rows. AlternateTimed and AlternateWithin both let pending disk writes finish
 * and run each side once before TimeRounds does the counted rounds; Alternate wraps plain work
 * with Timing and takes the first path. AlternateWithin also uses that first run to decide how
 * many rounds follow.
 */
#include "bench/Measure.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace belvane::bench {

double SecondsOf(const Work& work) {
  // A steady clock, since the system clock can be set back or forward in the middle of a round.
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

// Sorts its own copy, so a Pairing keeps its figures in round order.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  // For 1, 2, 4, 9 the middle is 2, so values[1] and values[2] are averaged: (2 + 4) / 2 = 3.
  return (values[middle - 1] + values[middle]) / 2;
}

namespace {

void TimeRounds(int rounds, const TimedWork& subject, const TimedWork& limit, Pairing& pairing) {
  for (int round = 0; round < rounds; ++round) {
    // Only the order of running changes; each figure still goes to its own side, so index i is the
    // same round in both vectors.
    if (round % 2 == 0) {
      pairing.subject.push_back(subject());
      pairing.limit.push_back(limit());
    } else {
      pairing.limit.push_back(limit());
      pairing.subject.push_back(subject());
    }
  }
}

// Holds `work` by reference, so the result may be used only while `work` lives. The callers here
// pass it straight into a call that ends before they return.
TimedWork Timing(const Work& work) {
  return [&work] { return SecondsOf(work); };
}

// What earlier work left for the disk to write (a benchmark's files, the rounds of the one
// before) is written before anything is timed, so no round shares the disk with it.
void LetTheDiskCatchUp() { ::sync(); }

}  // namespace

Pairing AlternateTimed(int runs, const TimedWork& subject, const TimedWork& limit) {
  LetTheDiskCatchUp();
  subject();
  limit();
  Pairing pairing;
  TimeRounds(runs, subject, limit, pairing);
  return pairing;
}

Pairing Alternate(int runs, const Work& subject, const Work& limit) {
  return AlternateTimed(runs, Timing(subject), Timing(limit));
}

std::optional<Pairing> AlternateWithin(int runs, double budget, const Work& subject, const Work& limit) {
  LetTheDiskCatchUp();
  // Covers the first run and the later rounds alike: an OverTime from any of them discards the
  // figures gathered so far. Other exceptions pass through to the caller.
  try {
    const double subjectFirst = SecondsOf(subject);
    const double limitFirst = SecondsOf(limit);
    // The first run is not charged to the budget. If it took 2 s and 0.5 s, a budget of 12 s gives
    // 4 more rounds (4.8 cut down), while 2 s gives 0 and the first run becomes the figure.
    const int more = static_cast<int>(budget / (subjectFirst + limitFirst));
    Pairing pairing;
    if (more < 1) {
      pairing.subject.push_back(subjectFirst);
      pairing.limit.push_back(limitFirst);
    } else {
      // The first run's figures are left out once there are further rounds, so it serves as the
      // warm-up.
      TimeRounds(more < runs ? more : runs, Timing(subject), Timing(limit), pairing);
    }
    return pairing;
  } catch (const OverTime&) {
    return std::nullopt;
  }
}

std::string FormatSeconds(double seconds) {
  char text[32];
  // The unit goes by the unrounded value: 1.5 gives "1.50 s", 0.0123 gives "12.3 ms" and 0.0042
  // gives "4.20 ms".
  if (seconds >= 1)
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 0.01)
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
  else
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
  return text;
}

std::string FormatRatio(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ratio);
  return text;
}

std::string FormatMegabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

void PrintRow(const Row& row) { PrintRow(row, ""); }

void PrintRow(const Row& row, const std::string& verdict) {
  const std::string shown = !verdict.empty() ? verdict : row.met ? "met" : "NOT met";
  std::printf("| %s | %s | %s | %s | %s | %s |\n", row.benchmark.c_str(), row.measured.c_str(),
              row.limit.c_str(), row.figure.c_str(), row.goal.c_str(), shown.c_str());
  // Shows each row as soon as it is ready, even when stdout is a pipe or a file and would be
  // buffered.
  std::fflush(stdout);
}

// The goal is compared with the unrounded ratio, so 1.304 against 1.3 prints as "ratio 1.30"
// beside "ratio <= 1.30" and is still not met.
void PrintRatioRow(const std::string& benchmark, const std::string& subjectLabel,
                   const std::string& limitLabel, const Pairing& pairing, double goal) {
  PrintRow({benchmark, subjectLabel + " " + FormatSeconds(pairing.SubjectMedian()),
            limitLabel + " " + FormatSeconds(pairing.LimitMedian()), "ratio " + FormatRatio(pairing.Ratio()),
            "ratio <= " + FormatRatio(goal), pairing.Ratio() <= goal});
}

}  // namespace belvane::bench
