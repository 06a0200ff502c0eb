#pragma once
// Writing the same tag edits into several files of one directory, each through a temporary
// file that takes its place only once it is complete and durable.
#include <functional>
#include <string>
#include <vector>

#include "container/FileSystem.h"
#include "container/IoError.h"
#include "tags/Rewrite.h"

namespace belvane {

inline constexpr const char* kTemporaryName = "~temporary.vqf";

namespace messages {
inline constexpr const char* kHardLinked = "File has more than one hard link";
inline constexpr const char* kTemporaryIsLink = "~temporary.vqf is a symbolic link";
inline constexpr const char* kTemporaryNotRegular = "~temporary.vqf is not a regular file";
inline constexpr const char* kTemporaryHardLinked = "~temporary.vqf has more than one hard link";
inline constexpr const char* kNoTemporaryName = "No free name for a temporary file";
}  // namespace messages

struct BatchCallbacks {
  std::function<void(const std::string& name)> FileStarted;
  ProgressSink Progress;
  // `message` is the whole text to show: "Error in " + name + " - " + the error's message.
  std::function<void(const std::string& name, const std::string& message)> FileFailed;
  // After each file, failed or not, once any failure has been reported.
  std::function<void(const std::string& name)> FileFinished;
};

// `entries` are bare names (the directory's bytes) in the order they are to be written; with
// an empty `directory` they are paths as given. An entry that is a symbolic link has its
// target rewritten, the temporary file beside the target. A file with more than one hard
// link is refused, since the other names would keep the old content. When an entry is a
// directory's "~temporary.vqf" itself, every file of that directory goes through a fresh,
// exclusively created name instead, so the entry keeps its bytes.
// Returns how many failed. Every callback may be empty.
int WriteBatch(const std::string& directory, const std::vector<std::string>& entries,
               const TagEdits& edits, const BatchCallbacks& callbacks,
               FileSystem& fileSystem = RealFileSystem());

// One entry of a batch whose files each take edits of their own.
struct BatchEntry {
  std::string Name;
  TagEdits Edits;
};

// The same batch, each entry written with its own edits.
int WriteBatch(const std::string& directory, const std::vector<BatchEntry>& entries,
               const BatchCallbacks& callbacks, FileSystem& fileSystem = RealFileSystem());

}  // namespace belvane
