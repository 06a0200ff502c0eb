#pragma once
// Writing the same tag edits into several files of one directory, each through a temporary
// file that takes its place only once it is complete and durable.
#include <functional>
#include <string>
#include <vector>

#include "container/FileSystem.h"
#include "tags/Rewrite.h"

namespace belvane {

inline constexpr const char* kTemporaryName = "~temporary.vqf";

struct BatchCallbacks {
  std::function<void(const std::string& name)> FileStarted;
  ProgressSink Progress;
  // `message` is the whole text to show: "Error in " + name + " - " + the error's message.
  std::function<void(const std::string& name, const std::string& message)> FileFailed;
  // After each file, failed or not, once any failure has been reported.
  std::function<void(const std::string& name)> FileFinished;
};

// `entries` are bare names (the directory's bytes) in the order they are to be written.
// Returns how many failed. Every callback may be empty.
int WriteBatch(const std::string& directory, const std::vector<std::string>& entries,
               const TagEdits& edits, const BatchCallbacks& callbacks,
               FileSystem& fileSystem = RealFileSystem());

}  // namespace belvane
