#pragma once
// The one error every file operation raises, carrying the message a person sees.
#include <stdexcept>
#include <string>

namespace belvane {

// Base of every error the core raises; front ends show what() as it stands.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IoError : public Error {
 public:
  using Error::Error;
};

// An I/O error the system reported by number, kept so a caller can tell a refusal it may
// tolerate from one it may not.
class SystemError : public IoError {
 public:
  SystemError(int number, const std::string& message) : IoError(message), number_(number) {}
  int Number() const { return number_; }

 private:
  int number_;
};

namespace messages {
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInvalidFilename = "Invalid filename";
inline constexpr const char* kTooManyOpenFiles = "Too many open files";
inline constexpr const char* kAccessDenied = "File access denied";
// The companion's words for EROFS; the window says kAccessDenied, as it always has.
inline constexpr const char* kReadOnlyFileSystem = "Read-only file system";
inline constexpr const char* kReadBeyondEnd = "Read beyond end of file";
inline constexpr const char* kDiskFull = "Disk full";
inline constexpr const char* kNotRegularFile = "Not a regular file";
inline constexpr const char* kNameTaken = "A file of the new name exists";
inline constexpr const char* kCannotRenameSafely = "Cannot rename here without risk of replacing a file";
inline constexpr const char* kChangedWhileWritten =
    "File changed or could not be read whole while it was written";
inline constexpr const char* kNotReadBack = "The new version did not read back as written";
}  // namespace messages

// How a failure the system tells only by its number is worded. The window says "I/O error 5",
// as it always has; the companion, read in terminals and logs, names it as well:
// "I/O error 5 (Input/output error)", and says "Read-only file system" where the window says
// "File access denied". A front end chooses once, before its first file operation; every
// message made after that, alone or within another, is worded so.
enum class NumberedErrorWording { Plain, Described };
void SetNumberedErrorWording(NumberedErrorWording wording);

// The message for an errno, from its number alone: whether a missing file was in fact a
// missing folder is for the caller that looked the path up to say (ThrowLookupError).
std::string MessageForErrno(int error);

[[noreturn]] void ThrowErrno(int error);
[[noreturn]] void ThrowReadBeyondEnd();
[[noreturn]] void ThrowDiskFull();

}  // namespace belvane
