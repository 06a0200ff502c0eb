#pragma once
// Putting a new version of a file in its place through a temporary file beside it, so that
// whatever fails, and whenever the process dies, the file is its old version or its new one,
// with the same owner, permissions, access list and extended attributes.
#include <functional>
#include <string>

#include "io/FileSystem.h"
#include "io/IoError.h"

namespace belvane {

inline constexpr const char* kTemporaryName = "~temporary.vqf";

namespace messages {
inline constexpr const char* kHardLinked = "File has more than one hard link";
inline constexpr const char* kTemporaryIsLink = "~temporary.vqf is a symbolic link";
inline constexpr const char* kTemporaryNotRegular = "~temporary.vqf is not a regular file";
inline constexpr const char* kTemporaryHardLinked = "~temporary.vqf has more than one hard link";
inline constexpr const char* kNoTemporaryName = "No free name for a temporary file";
inline constexpr const char* kCannotKeepAccessList = "Cannot keep the file's access list";
}  // namespace messages

// Whether `name` is the temporary name but for the case of its letters, as a folder that
// ignores case would take it.
bool FoldsToTemporaryName(const std::string& name);

// One replacement of one file. Every writer of a folder takes its turn on the folder's
// "~temporary.vqf" through the file's lock, before it opens the file it replaces, so two
// writers never share the temporary file and a second writer of one file reads the first
// one's result. Where the file system has no locks, writers go on without taking turns.
class SafeReplacement {
 public:
  // Writes the new version into `temp` from `source` (open at position 0, only read).
  using Writer = std::function<void(File& source, File& temp)>;
  // Whether a file is one the caller means to write as well, so its bytes must not serve
  // as a temporary file.
  using IsEntry = std::function<bool(const FileIdentity& file)>;

  // `target` with every symbolic link resolved; the temporary file goes beside it.
  SafeReplacement(FileSystem& fileSystem, std::string target, IsEntry isEntry = {});

  // Raises on any failure. Before the rename the target is then as it was, and the
  // temporary file is gone (the message says so when it could not be removed); after it,
  // the new version is in place but may not be durable. Returns the new version's identity.
  FileIdentity Replace(const Writer& write);

 private:
  void TakeTemporary();
  bool TakeTemporaryOnce(const std::string& path);
  bool NotALeftover(const FileIdentity& found);
  bool StoredUnderItsOwnName();
  void CreateFreshTemporary();
  void WriteTemporary(const Writer& write);
  void FinishAfterRename();
  // Empty when the temporary file is gone or was never ours; else why it stays.
  std::string RemoveTemporary();

  FileSystem& fileSystem_;
  const std::string target_;
  const std::string directory_;
  const IsEntry isEntry_;
  std::string tempPath_;
  FileIdentity tempIdentity_;
  // Whether the file at tempPath_ is ours to remove after a failure.
  bool ownsTemp_ = false;
  DiskFilePtr temp_;
  DiskFilePtr source_;
  // The turn on "~temporary.vqf", held while a fresh name serves instead.
  DiskFilePtr turn_;
};

}  // namespace belvane
