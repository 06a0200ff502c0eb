#pragma once
// Where a file system can neither refuse a rename's replacement nor do without a second name,
// a rename is a second link and then the old name removed; a writer killed between the two
// leaves one file under two names, which every write refuses. The record says which name is to
// go, so the next writer of the folder finishes the rename (Leftovers.h).
#include <string>

#include "io/FileSystem.h"

namespace belvane {

class RenameRecord {
 public:
  // Records, under a fresh record name of `directory` (RenameRecordName), held locked, that
  // the file named `from` is being given the name `to` (both bare names).
  RenameRecord(FileSystem& fileSystem, const Place& directory, const std::string& from,
               const std::string& to);
  ~RenameRecord();
  RenameRecord(const RenameRecord&) = delete;
  RenameRecord& operator=(const RenameRecord&) = delete;

  // The rename is finished or undone: the record goes. Raises when it cannot be removed.
  void Remove();
  // The rename could be neither finished nor undone: the record stays for the next writer.
  void Keep();

 private:
  void RemoveQuietly();

  FileSystem& fileSystem_;
  Place path_{std::string()};
  DiskFilePtr file_;
};

// Finishes the rename that `record` (an open record, read from its start) tells of in
// `directory`: where both names still reach one file, the old name is removed. A record cut
// short, or naming anything but two bare names, tells of nothing.
void FinishRecordedRename(FileSystem& fileSystem, const Place& directory, File& record);

}  // namespace belvane
