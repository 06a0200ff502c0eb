#pragma once
// Writing tag edits into several files of one directory, each through a temporary file
// that takes its place only once it is complete and durable.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/FileSystem.h"
#include "io/SafeReplacement.h"
#include "io/WriterTurn.h"
#include "vqf/Rewrite.h"

namespace belvane {

// What a failed file holds.
enum class FileAfterFailure {
  // Its old version, exactly as it was.
  Kept,
  // Its new version, which took its place before a later step failed, so it may not be durable.
  Replaced,
};

// What a planner decides for one file inside its turn: the edits it gets, or, with none, why
// it is refused, or that it is passed over.
struct FilePlan {
  std::shared_ptr<const TagEdits> Edits;
  std::string Refusal;
  // Neither written nor refused: not one of the files the caller means (one that fails a
  // condition of the user's). It is left as it is.
  bool PassOver = false;
};

// Called inside the file's turn with the file open (position 0, only read) and its status as
// that open found it. Raising fails the file with the error's message.
using FilePlanner = std::function<FilePlan(File& source, const FileStatus& opened)>;

// What taking a replaced file back needs, taken inside its turn: each version's header (its
// bytes before the stream), and the new version as it was left.
struct ReplacedFile {
  // Whether the headers were kept: not where either is longer than kKeptHeaderLimit, so a
  // hostile header costs no memory.
  bool HeadersKept = false;
  std::string OldHeader;
  std::string NewHeader;
  FileIdentity Identity;
  std::int64_t Size = 0;
  FileTime Modified;
};

inline constexpr std::int64_t kKeptHeaderLimit = std::int64_t{16} << 20;

// One file of a batch and the edits it gets: fixed ones, or a planner's; or the header it had
// before an earlier batch.
struct BatchEntry {
  std::string Name;
  std::shared_ptr<const TagEdits> Edits;
  // When set, asked instead of taking Edits.
  FilePlanner Plan;
  // When set (its headers kept), the file gets back the header it had before the batch that
  // left it so, before its own stream, instead of any edits; a file that is no longer exactly
  // what that batch left (HeaderRestore.h) is refused, and left as it is.
  std::shared_ptr<const ReplacedFile> Restore = nullptr;
  // When set, where the file is (a name in an open folder, as a walk reached it), never
  // followed where it is a symbolic link; Name then only tells of it.
  std::optional<Place> At = std::nullopt;
};

// FileStarted and Progress come as each file is worked on. What else is told of a file comes in
// the files' order, each file's together; with BatchOptions::OneFolderSyncPerRun it may come
// after later files have started (see there).
struct BatchCallbacks {
  // Before the file waits for its folder's turn, so the name shows meanwhile.
  std::function<void(const std::string& name)> FileStarted;
  ProgressSink Progress;
  // `reason` is the error's message as it stands, which says so for a file replaced;
  // FailureMessage spells the sentence to show.
  std::function<void(const std::string& name, const std::string& reason, FileAfterFailure kind)> FileFailed;
  // The file's new version would be its old one byte for byte: it is left as it is, its
  // inode and modification time with it.
  std::function<void(const std::string& name)> FileUnchanged;
  // Its planner refused the file, or it is no longer what its Restore says; it is left as it
  // is. Where this is empty, FileFailed is told instead.
  std::function<void(const std::string& name, const std::string& reason)> FileRefused;
  // Its planner passed the file over, which is left as it is. Where this is empty,
  // FileUnchanged is told instead.
  std::function<void(const std::string& name)> FilePassedOver;
  // The file holds its new version (also when a step after the rename failed, before
  // FileFailed is told). For a restored file, its old header is the one the restore took away,
  // so restoring that undoes the restore.
  std::function<void(const std::string& name, const ReplacedFile& replaced)> FileReplaced;
  // After each file, whatever became of it, once that has been told.
  std::function<void(const std::string& name)> FileFinished;
};

struct BatchOptions {
  // The folder the entries' names are in; empty: each name is a path as given.
  std::string Directory;
  // How each file waits for its folder's turn (WriterTurn). Once a file of a folder has timed
  // out, the batch's later files of that folder take the turn only if it is free, so a writer
  // stopped for good costs one time limit, not one per file. Waiting.Cancelled is asked besides
  // between blocks of each copy and just before each rename.
  TurnWaiting Waiting;
  // Each new version takes its old one's modification time.
  bool KeepModificationTime = false;
  // Where a folder's renames are journaled (RenameSafety::Journaled), the folder is synced once,
  // after the last of a run of the batch's files there, rather than after each: what is told of
  // the files from the first one replaced in that run on waits for that sync, so a file is told
  // of as replaced only once it is durable. A file whose folder's sync fails holds its new
  // version, which may not be durable: FileFailed says so (FileAfterFailure::Replaced). A power
  // cut before that sync leaves each file of the run its old version or its new one.
  bool OneFolderSyncPerRun = false;
  // How many runs of files of different folders are written at once, each on a thread of its
  // own (vqf/BatchAcrossFolders.h). A folder's files are still written one at a time and in
  // their order, and everything is told on the calling thread in the batch's order; a run
  // written ahead of its turn is told of once the runs before it have been, its FileStarted
  // and Progress then too.
  std::size_t FoldersAtOnce = 1;
};

// Writes `entries`, bare names (the directory's bytes) or paths, in their order. An entry
// named by a path that is a symbolic link has its target rewritten, the temporary file beside
// the target; one in an open folder (BatchEntry::At) that is a link is refused. A
// file with more than one hard link is refused, since the other names would keep the old
// content. No entry ever serves as a temporary file, whatever case its name has
// (FilesToWrite). Each file waits for its directory's writer turn while another writer has
// it, as `options` says (by default as long as it takes), and everything about it is decided
// inside that turn, on the file as then opened: its plan, and whether it would change at all.
// Returns how many failed or were refused (not those passed over); a file that timed out has
// failed. Raises Cancelled
// when options.Waiting.Cancelled said so: the file it was on is as it was (FileFinished has
// been called for it), and the files after it are not taken up. Every callback may be empty.
int WriteBatch(const std::vector<BatchEntry>& entries, const BatchCallbacks& callbacks,
               const BatchOptions& options = {}, FileSystem& fileSystem = RealFileSystem());

// An entry for each of `names`, all sharing `edits`.
std::vector<BatchEntry> EntriesWith(const std::vector<std::string>& names, const TagEdits& edits);

// "Error in NAME - REASON": what every front end shows for a file that failed or was
// refused, `name` as that front end shows it.
std::string FailureMessage(const std::string& name, const std::string& reason);

}  // namespace belvane
