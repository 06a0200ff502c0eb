#pragma once
#include <sys/stat.h>

#include "io/FileSystem.h"

namespace belvane {

class PosixFileSystem : public FileSystem {
 public:
  DiskFilePtr OpenReadOnly(const std::string& path) override;
  DiskFilePtr OpenReadWrite(const std::string& path) override;
  DiskFilePtr CreateNew(const std::string& path) override;
  void Delete(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  // renameat2 with RENAME_NOREPLACE.
  void RenameNoReplace(const std::string& from, const std::string& to) override;
  // linkat, which never replaces.
  void Link(const std::string& from, const std::string& to) override;
  // By the folder's statfs magic and, for FUSE, its mount's type.
  RenameSafety RenameSafetyIn(const std::string& directory) override;
  void SyncDirectory(const std::string& directory) override;
  std::string Resolve(const std::string& path) override;
  std::optional<FileStatus> LinkStatus(const std::string& path) override;
  DiskFilePtr OpenOrCreate(const std::string& path) override;
  std::vector<std::string> Names(const std::string& directory) override;
  DiskFilePtr OpenFolder(const std::string& directory) override;
  std::vector<ListedEntry> List(const std::string& directory) override;
};

// The status a stat call filled in, in the program's terms.
FileStatus StatusFromStat(const struct stat& info);

// The mode grants no write at all: the program treats the file as read-only, root or not.
bool HasNoWriteBit(unsigned mode);

}  // namespace belvane
