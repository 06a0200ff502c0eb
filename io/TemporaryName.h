#pragma once
// The name every writer of a folder writes its new versions under, and what a file found at
// that name must be before a writer may open it.
#include <string>

#include "io/DiskFile.h"

namespace belvane {

inline constexpr const char* kTemporaryName = "~temporary.vqf";

namespace messages {
inline constexpr const char* kTemporaryIsLink = "~temporary.vqf is a symbolic link";
inline constexpr const char* kTemporaryNotRegular = "~temporary.vqf is not a regular file";
inline constexpr const char* kTemporaryHardLinked = "~temporary.vqf has more than one hard link";
}  // namespace messages

// Whether `name` is the temporary name but for the case of its letters, as a folder that
// ignores case would take it.
bool FoldsToTemporaryName(const std::string& name);

// Raises unless a file found at the temporary name may be opened and emptied: a link would
// reach some other file, a pipe or device is no file to write, and another hard link would
// lose its bytes.
void RequireUsableTemporary(const FileStatus& status);

}  // namespace belvane
