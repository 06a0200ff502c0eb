#pragma once
// Putting a new version of a file in its place through a temporary file beside it, so that
// whatever fails, and whenever the process dies, the file is its old version or its new one,
// with the same owner, permissions, access list and extended attributes.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "io/FileSystem.h"
#include "io/IoError.h"
#include "io/KeptMetadata.h"
#include "io/Leftovers.h"
#include "io/TemporaryName.h"
#include "io/WriterTurn.h"

namespace belvane {

namespace messages {
inline constexpr const char* kHardLinked = "File has more than one hard link";
// Follows the error's own message when it came after the rename.
inline constexpr const char* kAfterReplacement = " after the new version took the file's place";
}  // namespace messages

// A failure once the new version had taken the file's place: the file holds the new version,
// which may not be durable yet.
class FailureAfterReplacement : public IoError {
 public:
  using IoError::IoError;
};

// Where a write of `file` goes: a name in an open folder as it stands, a path where its
// symbolic links lead.
Place WrittenPlace(FileSystem& fileSystem, const Place& file);

// The files a caller means to write one after another, each through its own SafeReplacement:
// none of them may ever serve as another's temporary file, whatever case its name has. Each
// replacement keeps the set up to date as it puts a new version in place.
class FilesToWrite {
 public:
  // Looks at each now: a path through its links, a name in an open folder as it stands. One
  // that cannot be looked at (other than for being missing) is looked at again whenever a
  // replacement asks; until then any file might be it.
  FilesToWrite(FileSystem& fileSystem, const std::vector<Place>& files);

  // Whether `file` is, or may be, one of them.
  bool Holds(const FileIdentity& file);
  // Whether one of them, in `directory`, is named like the temporary file but for case:
  // where the folder ignores case it may be the file the temporary name reaches, and some
  // such folders give it another inode under each spelling.
  bool NamedLikeTheTemporaryIn(const Place& directory) const;
  // `target` (a path resolved, or a name in an open folder) now holds the file `now`.
  void Replaced(const Place& target, const FileIdentity& now);
  // True the first time it is asked for `directory`: the folder is to be tidied of leftovers.
  bool FirstTurnIn(const Place& directory) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return tidied_.First(directory);
  }

 private:
  enum class Look { Known, Absent, Unknown };
  Look Learn(const Place& file);

  FileSystem& fileSystem_;
  std::map<Place, FileIdentity> targets_;
  std::multiset<FileIdentity> identities_;
  std::vector<Place> unknown_;
  std::set<Place> foldingDirectories_;
  TidiedFolders tidied_;
  // Writers of different folders of one batch ask from threads of their own.
  mutable std::mutex mutex_;
};

struct ReplacementOptions {
  // How the folder's turn is waited for (WriterTurn). Its Cancelled is asked once more just
  // before the rename, the last moment at which nothing of the file has changed.
  TurnWaiting Waiting;
  // The new version takes the old one's modification time; where the file system will not
  // set it, the file is refused with "Cannot keep the file's modification time".
  bool KeepModificationTime = false;
  // Where the folder's renames are journaled (RenameSafety::Journaled), the folder is not
  // synced after the rename: the caller syncs it once after its last file there
  // (FolderSyncLeft), and only then is the new version durable.
  bool SyncFolderLater = false;
};

// The replacement's refusals of a file that a caller who writes nothing (a dry run) can ask
// for too, so that it refuses what a write would. The file is to be opened as the
// replacement opens it, read-write (FileSystem::OpenReadWrite, which refuses a file with no
// write bit), and `opened` is its status then: "Not a regular file", "File has more than
// one hard link".
void RequireReplaceableSource(const FileStatus& opened);
// Whether the new version can be given the file's owner and group: RequireOwnerKeepable in
// io/KeptMetadata.h.

// What a replacement writes, decided inside the folder's turn with the file open.
class ReplacementWriter {
 public:
  virtual ~ReplacementWriter() = default;
  // `source` is the file, open at position 0 and only read, `opened` its status as that open
  // found it; nothing has been created yet. False leaves the file exactly as it is.
  virtual bool WantsNewVersion(File& source, const FileStatus& opened) = 0;
  // Writes the new version into `temp`, which is empty and its creator's alone. What is read
  // back from `temp` is what was written to it, whatever the disk would give.
  virtual void Write(File& source, File& temp) = 0;
};

// One replacement of one file. The writer takes its folder's turn (WriterTurn) before it
// opens anything there, so two writers never share the temporary file and a second writer of
// one file reads the first one's result; it holds the turn until the new version is in place.
// The new version goes into a file this replacement creates exclusively, mode 0600 and no
// access list, which gets the file's owner, group, mode, access list, attributes and time
// only once it holds the new version. Before the rename it is made durable, read back and
// compared with what was written, and the file must still be the one opened, at the size and
// time it was opened with, and still be what its name reaches. What follows the rename
// depends on the folder's RenameSafety: where a journal keeps renames in order, the folder's
// sync alone (perhaps left to the caller); elsewhere the file synced again under its new
// name, then the folder; and where a rename over a name is not one step (FAT), the old
// version is held open, so its clusters stay its own, until the folder no longer lists the
// temporary file and the file's own entry points at the new version's clusters.
class SafeReplacement {
 public:
  // Writes the new version into `temp` from `source` (open at position 0, only read).
  using Writer = std::function<void(File& source, File& temp)>;

  // `target`: a path with every symbolic link resolved, or a name in an open folder, never
  // followed where it is a link; the temporary file goes beside it. `others`, when given, are
  // the files the caller writes besides this one (the target may be among them); they are
  // kept up to date.
  SafeReplacement(FileSystem& fileSystem, Place target, FilesToWrite* others = nullptr,
                  ReplacementOptions options = {});

  // Raises on any failure. Before the rename the target is then as it was, and the
  // temporary file is gone (the message says so when it could not be removed); after it,
  // the new version is in place but may not be durable, and FailureAfterReplacement says so.
  // TurnTimedOut and Cancelled (from the turn, `writer` or the last question before the
  // rename) leave the target as it was too. False when the writer wanted no new version.
  bool Replace(ReplacementWriter& writer);
  // Always writes a new version with `write`.
  void Replace(const Writer& write);

  // Once replaced: the new version's status, taken in the turn on its own descriptor just
  // before the rename, which keeps it.
  const FileStatus& NewVersion() const { return newVersion_; }
  // Once replaced with SyncFolderLater: whether the folder (Directory) is still to be synced.
  bool FolderSyncLeft() const { return folderSyncLeft_; }
  const Place& Directory() const { return directory_; }

 private:
  void OpenSource();
  void ChooseTemporary();
  void TidyFolder();
  // `fresh`: the name is one of the fresh ones, whose lock this writer holds while it lives.
  bool CreateTemporaryAt(const Place& path, bool fresh);
  // False when the name must be given up: what it reaches may not be removed.
  bool RemoveLeftover(const Place& path);
  bool NotALeftover(const FileIdentity& found);
  bool StoredUnderItsOwnName();
  void CreateFreshTemporary();
  void Created(DiskFilePtr file, const Place& path);
  void WriteTemporary(ReplacementWriter& writer);
  void RequireSourceAsOpened();
  void LetGoOfSource();
  void FinishAfterRename();
  void FinishJournaled();
  void FinishPlain();
  void FinishNotAtomic();
  // Closes and removes what a failed replacement has open; empty, or why the temporary file
  // stays.
  std::string Abandon();
  // Empty when the temporary file is gone or was never ours; else why it stays.
  std::string RemoveTemporary();

  FileSystem& fileSystem_;
  const Place target_;
  const Place directory_;
  FilesToWrite* const others_;
  const ReplacementOptions options_;
  std::optional<WriterTurn> turn_;
  Place tempPath_{std::string()};
  // The temporary file as its creation left it.
  FileStatus created_;
  FileStatus newVersion_;
  // Whether the file at tempPath_ is ours to remove after a failure.
  bool ownsTemp_ = false;
  DiskFilePtr temp_;
  DiskFilePtr source_;
  FileStatus opened_;
  RenameSafety safety_ = RenameSafety::Plain;
  bool folderSyncLeft_ = false;
};

}  // namespace belvane
