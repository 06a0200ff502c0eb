/*
 * Builds the exact read on top of ReadSome, looping because one call may deliver fewer bytes than
 * asked.
 */
#include "container/File.h"
#include "container/IoError.h"

namespace belvane {

void File::ReadExact(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t got = ReadSome(out + done, count - done);
    if (got == 0) ThrowReadBeyondEnd();
    done += got;
  }
}

}  // namespace belvane
