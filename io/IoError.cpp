#include "io/IoError.h"

#include "io/Directories.h"
#include "io/Paths.h"

#include <cerrno>

namespace belvane {

std::string MessageForErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      if (!path.empty() && !IsDirectory(DirectoryOf(path))) return messages::kInvalidFilename;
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
      return "I/O error " + std::to_string(error);
  }
}

void ThrowErrno(int error, const std::string& path) {
  throw SystemError(error, MessageForErrno(error, path));
}

void ThrowReadBeyondEnd() { throw IoError(messages::kReadBeyondEnd); }

void ThrowDiskFull() { throw IoError(messages::kDiskFull); }

}  // namespace belvane
