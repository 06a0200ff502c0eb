#include "vqf/StreamCopy.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "io/IoError.h"

namespace belvane {
namespace {

constexpr std::int64_t kBlockSize = kCopyBlockSize;
// Up to a hundred blocks move in one copy inside the kernel: per call, not per byte, is
// what a block-by-block copy costs.
constexpr std::int64_t kStretchSize = 100 * kBlockSize;

int Percentage(std::int64_t done, std::int64_t total) {
  const std::int64_t percent = done * 100 / total;
  return percent > INT_MAX ? INT_MAX : static_cast<int>(percent);
}

void MoveStretch(File& source, File& temp, std::int64_t stretch, std::span<char> buffer) {
  while (stretch > 0) {
    const std::size_t moved = temp.CopyFrom(source, static_cast<std::size_t>(stretch), buffer);
    if (moved == 0) throw IoError(messages::kChangedWhileWritten);
    stretch -= static_cast<std::int64_t>(moved);
  }
}

}  // namespace

// A stretch of blocks is reported, then moved: between two real files in one copy inside the
// kernel. Never reported after the last block.
void CopyStream(File& source, File& temp, std::span<char> buffer, const ProgressSink& progress) {
  const std::int64_t sourceSize = source.Size();
  for (std::int64_t left = sourceSize - source.Position(); left > 0;) {
    const std::int64_t stretch = std::min(left, kStretchSize);
    if (progress) {
      for (std::int64_t block = 0; block < stretch; block += kBlockSize)
        progress(Percentage(temp.Position() + block, sourceSize));
    }
    MoveStretch(source, temp, stretch, buffer);
    left -= stretch;
  }
}

}  // namespace belvane
