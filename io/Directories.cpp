#include "io/Directories.h"

#include <cerrno>

#include "io/DiskWatch.h"
#include "io/IoError.h"
#include "io/Paths.h"

namespace belvane {
namespace {

// Whether the folder the lookup went through is missing, or is no folder; raises what the
// system says when it cannot even look at it: a disk gone (FUSE's daemon dead, "I/O error
// 107"), or the working folder gone from under the process, is no missing file.
bool FolderIsMissing(const std::string& folder) {
  struct stat info {};
  const DiskCall call("stat");
  if (::stat(folder.c_str(), &info) == 0) return !S_ISDIR(info.st_mode);
  if (errno == ENOENT || errno == ENOTDIR) return true;
  ThrowErrno(errno);
}

}  // namespace

void ThrowLookupError(int error, const std::string& path) {
  if (error == ENOENT && !path.empty() && FolderIsMissing(DirectoryOf(path)))
    throw SystemError(error, messages::kInvalidFilename);
  ThrowErrno(error);
}

}  // namespace belvane
