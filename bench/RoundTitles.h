#pragma once
// Titles for the rounds of a write benchmark, and the check that the last round wrote.
#include <stdexcept>
#include <string>

#include "vqf/HeaderSummary.h"

namespace belvane::bench {

// A title no round has written yet: write leaves a file that already holds its tags alone,
// so a round that wrote the title before it would time nothing.
class RoundTitles {
 public:
  std::string Next() { return "Round " + std::to_string(++round_); }
  std::string Option() { return "--title=" + Next(); }
  std::string Last() const { return "Round " + std::to_string(round_); }

 private:
  int round_ = 0;
};

// Raises unless the file holds the title the last round wrote, so a run in which a write
// did nothing never passes for a fast one.
inline void RequireWritten(const std::string& path, const RoundTitles& titles) {
  HeaderSummary summary;
  InspectHeader(path, summary);
  if (summary.Title != titles.Last()) throw std::runtime_error(path + " was not written");
}

}  // namespace belvane::bench
