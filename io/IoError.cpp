/*
 * Turns errno values into the messages a person sees and throws them as exceptions; one
 * process-wide wording setting, read each time a message is built, decides how EROFS and the
 * numbers without a message of their own are put.
 */
#include "io/IoError.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace belvane {
namespace {

// Atomic because any thread may build a message; relaxed order is enough, since no other data is
// published through it.
std::atomic<NumberedErrorWording> numberedWording{NumberedErrorWording::Plain};

bool Described() {
  return numberedWording.load(std::memory_order_relaxed) == NumberedErrorWording::Described;
}

std::string NumberedMessage(int error) {
  std::string message = "I/O error " + std::to_string(error);
  if (Described()) message += std::string(" (") + std::strerror(error) + ")";
  return message;
}

}  // namespace

void SetNumberedErrorWording(NumberedErrorWording wording) {
  numberedWording.store(wording, std::memory_order_relaxed);
}

std::string MessageForErrno(int error) {
  switch (error) {
    case ENOENT:
      return messages::kFileNotFound;
    case ENOTDIR:
      return messages::kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return messages::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
      return messages::kAccessDenied;
    case EROFS:
      return Described() ? messages::kReadOnlyFileSystem : messages::kAccessDenied;
    // Only a regular file is ever opened to be written; a folder is refused as anything else is.
    case EISDIR:
      return messages::kNotRegularFile;
    case ENOSPC:
      return messages::kDiskFull;
    default:
      return NumberedMessage(error);
  }
}

void ThrowErrno(int error) { throw SystemError(error, MessageForErrno(error)); }

void ThrowReadBeyondEnd() { throw IoError(messages::kReadBeyondEnd); }

// Same text as ThrowErrno(ENOSPC), but a plain IoError without a number, so a handler for
// SystemError does not catch it.
void ThrowDiskFull() { throw IoError(messages::kDiskFull); }

}  // namespace belvane
