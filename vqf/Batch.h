#pragma once
// Writing tag edits into several files of one directory, each through a temporary file
// that takes its place only once it is complete and durable.
#include <functional>
#include <string>
#include <vector>

#include "io/FileSystem.h"
#include "io/SafeReplacement.h"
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
  // Before the file waits for its turn on the temporary file, so the name shows meanwhile.
  std::function<void(const std::string& name)> FileStarted;
  ProgressSink Progress;
  // `reason` is the error's message as it stands, which says so for a file replaced;
  // FailureMessage spells the sentence to show.
  std::function<void(const std::string& name, const std::string& reason, FileAfterFailure kind)> FileFailed;
  // After each file, failed or not, once any failure has been reported.
  std::function<void(const std::string& name)> FileFinished;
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
// a temporary file, whatever case its name has (FilesToWrite). Each file waits, blocking, for
// its turn on its directory's temporary file while another writer has it.
// Returns how many failed. Every callback may be empty.
int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, FileSystem& fileSystem = RealFileSystem());

// "Error in NAME - REASON": what every front end shows for a file that failed or was
// refused, `name` as that front end shows it.
std::string FailureMessage(const std::string& name, const std::string& reason);

// The same edits for every entry.
int WriteBatch(const std::string& directory, const std::vector<std::string>& entries, const TagEdits& edits,
               const BatchCallbacks& callbacks, FileSystem& fileSystem = RealFileSystem());

}  // namespace belvane
