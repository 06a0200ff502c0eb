#pragma once
// Writing tag edits into several files of one directory, each through a temporary file
// that takes its place only once it is complete and durable.
#include <functional>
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

struct BatchCallbacks {
  // Before the file waits for its folder's turn, so the name shows meanwhile.
  std::function<void(const std::string& name)> FileStarted;
  ProgressSink Progress;
  // `reason` is the error's message as it stands, which says so for a file replaced;
  // FailureMessage spells the sentence to show.
  std::function<void(const std::string& name, const std::string& reason, FileAfterFailure kind)> FileFailed;
  // After each file, failed or not, once any failure has been reported.
  std::function<void(const std::string& name)> FileFinished;
};

struct BatchOptions {
  // How each file waits for its folder's turn (WriterTurn). Once a file of a folder has timed
  // out, the batch's later files of that folder take the turn only if it is free, so a writer
  // stopped for good costs one time limit, not one per file. Waiting.Cancelled is asked besides
  // between blocks of each copy and just before each rename.
  TurnWaiting Waiting;
  // Each new version takes its old one's modification time.
  bool KeepModificationTime = false;
};

// One file of a batch and the edits it gets.
struct BatchEntry {
  std::string Name;
  TagEdits Edits;
};

// `entries` are bare names (the directory's bytes) in the order they are to be written; with
// an empty `directory` they are paths as given. An entry that is a symbolic link has its
// target rewritten, the temporary file beside the target. A file with more than one hard
// link is refused, since the other names would keep the old content. No entry ever serves as
// a temporary file, whatever case its name has (FilesToWrite). Each file waits for its
// directory's writer turn while another writer has it, as `options` says (by default as long
// as it takes). Returns how many failed; a file that timed out has failed. Raises Cancelled
// when options.Waiting.Cancelled said so: the file it was on is as it was (FileFinished has
// been called for it), and the files after it are not taken up. Every callback may be empty.
int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, const BatchOptions& options,
               FileSystem& fileSystem = RealFileSystem());
int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, FileSystem& fileSystem = RealFileSystem());

// "Error in NAME - REASON": what every front end shows for a file that failed or was
// refused, `name` as that front end shows it.
std::string FailureMessage(const std::string& name, const std::string& reason);

// The same edits for every entry.
int WriteBatch(const std::string& directory, const std::vector<std::string>& entries, const TagEdits& edits,
               const BatchCallbacks& callbacks, const BatchOptions& options,
               FileSystem& fileSystem = RealFileSystem());
int WriteBatch(const std::string& directory, const std::vector<std::string>& entries, const TagEdits& edits,
               const BatchCallbacks& callbacks, FileSystem& fileSystem = RealFileSystem());

}  // namespace belvane
