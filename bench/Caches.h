#pragma once
// A cold page cache, for the rounds that time what a collection costs when its files were
// not read lately: the kernel's cached pages, names and inodes dropped before each round.
#include <optional>
#include <string>

#include "bench/Measure.h"

namespace belvane::bench {

// Why the caches cannot be dropped here (not root, or /proc/sys read-only, as in most
// containers); empty when they can. Drops them once to find out.
std::optional<std::string> WhyCachesStayWarm();

// Writes out what is waiting for the disk, then drops the clean caches; raises
// std::runtime_error when the kernel refuses.
void DropCaches();

// `work` timed on caches dropped just before it; the drop is not timed.
TimedWork OnColdCaches(const Work& work);

}  // namespace belvane::bench
