#include "bench/Measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace belvane::bench {

double SecondsOf(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

Pairing Alternate(int runs, const Work& subject, const Work& limit) {
  subject();
  limit();
  Pairing pairing;
  for (int round = 0; round < runs; ++round) {
    if (round % 2 == 0) {
      pairing.subject.push_back(SecondsOf(subject));
      pairing.limit.push_back(SecondsOf(limit));
    } else {
      pairing.limit.push_back(SecondsOf(limit));
      pairing.subject.push_back(SecondsOf(subject));
    }
  }
  return pairing;
}

std::string FormatSeconds(double seconds) {
  char text[32];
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

void PrintRow(const Row& row) {
  std::printf("| %s | %s | %s | %s | %s | %s |\n", row.benchmark.c_str(), row.measured.c_str(),
              row.limit.c_str(), row.figure.c_str(), row.goal.c_str(), row.met ? "met" : "NOT met");
  std::fflush(stdout);
}

}  // namespace belvane::bench
