#pragma once
// How long a windowed program takes to start, timed from outside with nothing added to it.
#include <string>
#include <vector>

namespace belvane::bench {

// Starts `executable` with `args` and returns the seconds until its main thread first sleeps
// in poll or ppoll. For a Qt program that is its event loop with nothing left to do: the
// window is built, shown and painted. The process is then killed. Raises
// std::runtime_error when it exits or has not got there after `seconds`.
double SecondsUntilIdle(const std::string& executable, const std::vector<std::string>& args, double seconds);

}  // namespace belvane::bench
