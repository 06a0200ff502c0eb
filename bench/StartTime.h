#pragma once
// How long a windowed program takes to start, timed from outside with nothing added to it.
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::bench {

// What a start until idle gave: its seconds, and the most memory the program held resident
// on the way (its high-water mark), read just before it was killed.
struct IdleStart {
  double seconds = 0;
  std::uint64_t peakBytes = 0;
};

// Starts `executable` with `args` and returns the seconds until its main thread first sleeps
// in poll or ppoll. For a Qt program that is its event loop with nothing left to do: the
// window is built, shown and painted. The process is then killed. Raises
// std::runtime_error when it exits or has not got there after `seconds`.
IdleStart StartUntilIdle(const std::string& executable, const std::vector<std::string>& args, double seconds);
inline double SecondsUntilIdle(const std::string& executable, const std::vector<std::string>& args,
                               double seconds) {
  return StartUntilIdle(executable, args, seconds).seconds;
}

}  // namespace belvane::bench
