/*
 * Drops the kernel's caches through /proc and times work straight afterwards. TryToDrop makes the
 * attempt and reports failure as text, which WhyCachesStayWarm returns and DropCaches raises.
 */
#include "bench/Caches.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace belvane::bench {
namespace {

constexpr const char* kDropCaches = "/proc/sys/vm/drop_caches";

// Empty, or what went wrong.
std::string TryToDrop() {
  ::sync();
  const int descriptor = ::open(kDropCaches, O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return std::string("cannot open ") + kDropCaches + ": " + std::strerror(errno);
  // 3: the page cache, and the names and inodes.
  const bool written = ::write(descriptor, "3", 1) == 1;
  // Kept before close, which may set errno itself.
  const int writeError = errno;
  ::close(descriptor);
  if (!written) return std::string("cannot write ") + kDropCaches + ": " + std::strerror(writeError);
  return {};
}

}  // namespace

std::optional<std::string> WhyCachesStayWarm() {
  std::string problem = TryToDrop();
  if (problem.empty()) return std::nullopt;
  return problem;
}

void DropCaches() {
  const std::string problem = TryToDrop();
  if (!problem.empty()) throw std::runtime_error(problem);
}

// `work` is captured by reference, so it has to outlive the callable returned. The clock starts
// inside SecondsOf, after the drop.
TimedWork OnColdCaches(const Work& work) {
  return [&work] {
    DropCaches();
    return SecondsOf(work);
  };
}

}  // namespace belvane::bench
