/*
 * Reads a named input or standard input through plain POSIX calls, retrying those a signal cut
 * short. Only a descriptor opened here is closed here; standard input stays open.
 */
#include "cli/InputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/Directories.h"
#include "io/IoError.h"

namespace belvane::cli {

InputFile::InputFile(const std::string& name) : descriptor_(STDIN_FILENO), owned_(name != kStandardInput) {
  if (!owned_) return;
  // Blocking, so a pipe's writer is waited for.
  while ((descriptor_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
    if (errno != EINTR) ThrowLookupError(errno, name);
}

InputFile::~InputFile() {
  if (owned_) ::close(descriptor_);
}

std::size_t InputFile::ReadSome(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, into, room);
    // May be fewer bytes than `room`, as from a pipe; 0 is the end, which stops ReadWhole.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowErrno(errno);
  }
}

std::string InputName(const std::string& name) { return name == kStandardInput ? "standard input" : name; }

std::string ReadWhole(ByteSource& source) {
  std::string whole;
  char block[64 * 1024];
  while (const std::size_t got = source.ReadSome(block, sizeof block)) whole.append(block, got);
  return whole;
}

}  // namespace belvane::cli
