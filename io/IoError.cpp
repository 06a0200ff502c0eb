/*
 * Maps errno values to the messages people see and raises them; system errors keep their number,
 * while the two helpers without an errno raise a plain IoError.
 */
#include "io/IoError.h"

#include <cerrno>

namespace belvane {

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
    case EROFS:
      return messages::kAccessDenied;
    case ENOSPC:
      return messages::kDiskFull;
    default:
      // Other numbers stay visible: 5 gives "I/O error 5".
      return "I/O error " + std::to_string(error);
  }
}

void ThrowErrno(int error) { throw SystemError(error, MessageForErrno(error)); }

void ThrowReadBeyondEnd() { throw IoError(messages::kReadBeyondEnd); }

void ThrowDiskFull() { throw IoError(messages::kDiskFull); }

}  // namespace belvane
