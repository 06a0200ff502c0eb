/*
 * Turns the errno of a failed look-up into an exception, consulting the disk again only for
 * ENOENT.
 */
#include "io/Directories.h"

#include <cerrno>

#include "io/IoError.h"
#include "io/Paths.h"

namespace belvane {

void ThrowLookupError(int error, const std::string& path) {
  if (error == ENOENT && !path.empty() && !IsDirectory(DirectoryOf(path)))
    throw SystemError(error, messages::kInvalidFilename);
  ThrowErrno(error);
}

}  // namespace belvane
