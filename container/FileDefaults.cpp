#include <cerrno>

#include "container/File.h"
#include "container/FileSystem.h"
#include "container/IoError.h"

namespace belvane {

FileStatus File::Status() { ThrowErrno(ENOTSUP); }

void File::CopyOwnerAndPermissions(const FileStatus&) { ThrowErrno(ENOTSUP); }

FilePtr FileSystem::CreateNew(const std::string& path) { ThrowErrno(ENOTSUP, path); }

std::string FileSystem::Resolve(const std::string& path) { ThrowErrno(ENOTSUP, path); }

std::optional<FileStatus> FileSystem::LinkStatus(const std::string& path) {
  ThrowErrno(ENOTSUP, path);
}

}  // namespace belvane
