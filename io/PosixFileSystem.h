#pragma once
#include <sys/stat.h>

#include "io/FileSystem.h"

namespace belvane {

class PosixFileSystem : public FileSystem {
 public:
  DiskFilePtr OpenReadOnly(const Place& path) override;
  DiskFilePtr OpenReadWrite(const Place& path) override;
  DiskFilePtr CreateNew(const Place& path) override;
  void Delete(const Place& path) override;
  void Rename(const Place& from, const Place& to) override;
  // renameat2 with RENAME_NOREPLACE.
  void RenameNoReplace(const Place& from, const Place& to) override;
  // linkat, which never replaces.
  void Link(const Place& from, const Place& to) override;
  // By the folder's statfs magic and, for FUSE, its mount's type.
  RenameSafety RenameSafetyIn(const Place& directory) override;
  void SyncDirectory(const Place& directory) override;
  std::string Resolve(const std::string& path) override;
  std::optional<FileStatus> LinkStatus(const Place& path) override;
  DiskFilePtr OpenOrCreate(const Place& path) override;
  std::vector<std::string> Names(const Place& directory) override;
  DiskFilePtr OpenFolder(const Place& directory) override;
  std::vector<ListedEntry> List(const Place& directory) override;
};

// The status a stat call filled in, in the program's terms.
FileStatus StatusFromStat(const struct stat& info);

// The mode grants no write at all: the program treats the file as read-only, root or not.
bool HasNoWriteBit(unsigned mode);

}  // namespace belvane
