/*
 * Builds exact reads and the buffered copy on the virtual ReadSome and WriteExact.
 */
#include <algorithm>

#include "io/File.h"
#include "io/IoError.h"

namespace belvane {

void File::ReadExact(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t got = ReadSome(out + done, count - done);
    // Zero bytes means the end, so without this check the loop would never finish.
    if (got == 0) ThrowReadBeyondEnd();
    done += got;
  }
}

std::size_t File::CopyFrom(File& source, std::size_t count, std::span<char> buffer) {
  const std::size_t got = source.ReadSome(buffer.data(), std::min(count, buffer.size()));
  if (got > 0) WriteExact(buffer.data(), got);
  return got;
}

}  // namespace belvane
