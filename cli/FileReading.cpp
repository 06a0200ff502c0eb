/*
 * Reads one file's header into a reading that can be used again for the next file, keeping a
 * failure as text instead of raising it.
 */
#include "cli/FileReading.h"

#include <exception>

#include "cli/FileNaming.h"
#include "cli/Messages.h"
#include "vqf/ChunkWalk.h"
#include "vqf/CodePage.h"

namespace belvane::cli {

void ReadForShow(const NamedFile& file, FileReading& reading) {
  reading.File = file.Path;
  reading.FileIsUtf8 = IsUtf8(file.Path);
  // Cleared before the early return below, so nothing of the file read before is left.
  reading.Summary.Clear();
  reading.Error.reset();
  // Held until the function returns, thus during the reading too.
  const TemporaryFileGuard guard(file.At);
  if (guard.HeldByAnotherWriter()) {
    reading.Error = std::string(kWrittenByAnotherWriter);
    return;
  }
  try {
    InspectHeader(file.At, reading.Summary);
  } catch (const std::exception& error) {
    reading.Error = ReasonOf(error);
  }
}

void KeepOnlyWhyNotShown(FileReading& reading) {
  reading.Summary = HeaderSummary();
  reading.Error = std::string(messages::kTagTooLargeToHold);
}

}  // namespace belvane::cli
