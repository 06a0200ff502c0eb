#pragma once
// The names every writer of a folder writes its new versions under, and what a file found at
// the temporary name must be before a writer may open it.
#include <string>
#include <string_view>

#include "io/DiskFile.h"

namespace belvane {

inline constexpr const char* kTemporaryName = "~temporary.vqf";

namespace messages {
inline constexpr const char* kTemporaryIsLink = "~temporary.vqf is a symbolic link";
inline constexpr const char* kTemporaryNotRegular = "~temporary.vqf is not a regular file";
inline constexpr const char* kNoTemporaryName = "No free name for a temporary file";
inline constexpr const char* kTemporaryHardLinked = "~temporary.vqf has more than one hard link";
}  // namespace messages

// Whether `name` is the temporary name but for the case of its letters, as a folder that
// ignores case would take it.
bool FoldsToTemporaryName(const std::string& name);

// The fresh name a writer takes, created exclusively, where the temporary name will not
// serve: "~temporary-1.vqf" for 1, and so on.
std::string FreshTemporaryName(int number);

// The record a rename keeps beside the folder's songs while a file has two names
// ("~temporary-1.rename" for 1): what the next writer needs to finish it after a kill.
std::string RenameRecordName(int number);

// Whether `name` is, byte for byte, a fresh name (FreshTemporaryName), or a rename's record
// (RenameRecordName).
bool IsFreshTemporaryName(std::string_view name);
bool IsRenameRecordName(std::string_view name);

// Whether `name` is, byte for byte, one a writer writes its new versions through or keeps
// beside them: the temporary name, a fresh one, or a rename's record. A name that differs in
// case is a song's.
bool IsWritersTemporaryName(std::string_view name);

// Whether `name` is one IsWritersTemporaryName knows but for the case of its letters: a name
// no song may be given, since a folder that ignores case would fold it to the writers' own.
bool FoldsToWritersName(std::string_view name);

// Raises unless a file found at the temporary name may be opened: a link would reach some
// other file, a pipe or device is no file to write, and another hard link would lose its
// bytes.
void RequireUsableTemporary(const FileStatus& status);

// Whether a file found at the temporary name is one a writer may remove and take the name
// of: a regular file with no other name. A link, a pipe or a second name of another file is
// left alone, and a fresh name serves.
bool RemovableTemporary(const FileStatus& status);

}  // namespace belvane
