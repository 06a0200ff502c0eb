#include <cerrno>

#include "container/File.h"
#include "container/FileSystem.h"
#include "container/IoError.h"

namespace belvane {

FileStatus File::Status() { ThrowErrno(ENOTSUP); }

void File::CopyOwnerAndPermissions(const FileStatus&) { ThrowErrno(ENOTSUP); }

bool File::LockExclusive() { ThrowErrno(ENOTSUP); }

void File::Truncate() { ThrowErrno(ENOTSUP); }

std::optional<std::vector<std::string>> File::AttributeNames() { ThrowErrno(ENOTSUP); }

std::optional<std::string> File::Attribute(const std::string&) { ThrowErrno(ENOTSUP); }

void File::SetAttribute(const std::string&, const std::string&) { ThrowErrno(ENOTSUP); }

void File::RemoveAttribute(const std::string&) { ThrowErrno(ENOTSUP); }

FilePtr FileSystem::CreateNew(const std::string& path) { ThrowErrno(ENOTSUP, path); }

std::string FileSystem::Resolve(const std::string& path) { ThrowErrno(ENOTSUP, path); }

std::optional<FileStatus> FileSystem::LinkStatus(const std::string& path) {
  ThrowErrno(ENOTSUP, path);
}

FilePtr FileSystem::OpenOrCreate(const std::string& path) { ThrowErrno(ENOTSUP, path); }

std::vector<std::string> FileSystem::Names(const std::string& directory) { ThrowErrno(ENOTSUP, directory); }

}  // namespace belvane
