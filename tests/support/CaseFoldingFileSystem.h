#pragma once
// A FileSystem over a real folder that ignores the case of ASCII letters in the last part
// of a path, as vfat and exfat do: a name finds the entry that differs from it only in case,
// and a new file keeps the case it was given.
#include <string>

#include "io/FileSystem.h"

namespace belvane::testing {

class CaseFoldingFileSystem final : public FileSystem {
 public:
  explicit CaseFoldingFileSystem(FileSystem& inner) : inner_(inner) {}

  DiskFilePtr OpenReadOnly(const Place& path) override { return inner_.OpenReadOnly(Fold(path)); }
  DiskFilePtr OpenReadWrite(const Place& path) override { return inner_.OpenReadWrite(Fold(path)); }
  DiskFilePtr CreateNew(const Place& path) override { return inner_.CreateNew(Fold(path)); }
  DiskFilePtr OpenOrCreate(const Place& path) override { return inner_.OpenOrCreate(Fold(path)); }
  void Delete(const Place& path) override { inner_.Delete(Fold(path)); }
  // The file keeps the name it is stored under when the new name only differs in case.
  void Rename(const Place& from, const Place& to) override { inner_.Rename(Fold(from), Fold(to)); }
  // A name that folds to an existing entry's is taken, as the folder sees it.
  void RenameNoReplace(const Place& from, const Place& to) override {
    inner_.RenameNoReplace(Fold(from), Fold(to));
  }
  void Link(const Place& from, const Place& to) override { inner_.Link(Fold(from), Fold(to)); }
  RenameSafety RenameSafetyIn(const Place& directory) override { return inner_.RenameSafetyIn(directory); }
  void SyncDirectory(const Place& directory) override { inner_.SyncDirectory(directory); }
  std::string Resolve(const std::string& path) override { return inner_.Resolve(Fold(path).Name); }
  std::optional<FileStatus> LinkStatus(const Place& path) override { return inner_.LinkStatus(Fold(path)); }
  std::vector<std::string> Names(const Place& directory) override { return inner_.Names(directory); }
  DiskFilePtr OpenFolder(const Place& directory) override { return inner_.OpenFolder(directory); }
  std::vector<ListedEntry> List(const Place& directory) override { return inner_.List(directory); }

 private:
  // The entry stored under a name that folds to the same as `path`'s, if any.
  Place Fold(const Place& path);

  FileSystem& inner_;
};

}  // namespace belvane::testing
