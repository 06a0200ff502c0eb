#pragma once
// Copying the stream, everything after a header, into a file's new version: one copy for the
// rewrite of a header and for the return of an old one, so both end, report and refuse alike.
#include <cstddef>
#include <functional>
#include <span>

#include "io/File.h"

namespace belvane {

// Receives the percentage of the stream copy before each block; may exceed 100.
using ProgressSink = std::function<void(int)>;

// What one report covers, and the size of a buffer to copy through.
inline constexpr std::size_t kCopyBlockSize = 10000;

// Copies `source` from its position into `temp` at its position, up to the size `source` had
// when the copy began, never further; a source that ends sooner raises "File changed or could
// not be read whole while it was written". `progress` hears the share of that size `temp`
// will have reached, before each block.
void CopyStream(File& source, File& temp, std::span<char> buffer, const ProgressSink& progress);

}  // namespace belvane
