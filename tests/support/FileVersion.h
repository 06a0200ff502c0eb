#pragma once
// What tells one version of a file from another: its bytes, its inode and its modification
// time, so a test sees whether a file was left alone, rewritten, or rewritten keeping its time.
#include <sys/types.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tests/support/TempDir.h"

namespace belvane::testing {

struct FileVersion {
  std::string bytes;
  ino_t inode = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileVersion&) const = default;
};

void PrintTo(const FileVersion& version, std::ostream* out);

// The file's version now; an empty one (inode 0) when it cannot be looked at.
FileVersion FileVersionOf(const std::string& path);

// Writes `bytes` to `name` in `dir` dated a day ago, so a rewrite in the same instant still
// shows in the modification time; returns its path.
std::string WriteAged(const TempDir& dir, const std::string& name, const std::string& bytes);

}  // namespace belvane::testing
