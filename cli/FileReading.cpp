#include "cli/FileReading.h"

#include <exception>

#include "cli/FileNaming.h"
#include "cli/Messages.h"
#include "vqf/ChunkWalk.h"
#include "vqf/CodePage.h"

namespace belvane::cli {

void ReadForShow(const std::string& path, FileReading& reading) {
  reading.File = path;
  reading.FileIsUtf8 = IsUtf8(path);
  reading.Summary.Clear();
  reading.Error.reset();
  const TemporaryFileGuard guard(path);
  if (guard.HeldByAnotherWriter()) {
    reading.Error = std::string(kWrittenByAnotherWriter);
    return;
  }
  try {
    InspectHeader(path, reading.Summary);
  } catch (const std::exception& error) {
    reading.Error = ReasonOf(error);
  }
}

void KeepOnlyWhyNotShown(FileReading& reading) {
  reading.Summary = HeaderSummary();
  reading.Error = std::string(messages::kTagTooLargeToHold);
}

}  // namespace belvane::cli
