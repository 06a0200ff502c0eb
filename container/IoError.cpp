/*
 * Maps errno values to message texts and raises them, passing the number along too. The number
 * alone decides the message, except for ENOENT, which needs a second look at the disk.
 */
#include "container/IoError.h"

#include "container/Paths.h"

#include <sys/stat.h>

#include <cerrno>

namespace belvane {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string MessageForErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // ENOENT covers a missing file and a missing folder alike, so the folder is checked: absent,
      // the name is invalid; present, or with an empty path, the file is merely not found.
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
