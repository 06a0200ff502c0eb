#pragma once
// Files too large to hold in memory: sparse creation, free room, and a hash of a tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::testing {

struct Marker {
  std::int64_t offset;
  std::string bytes;
};

// `head` at offset 0, the file extended to `size` with holes, then each marker written.
void WriteSparseFile(const std::string& path, const std::string& head, std::int64_t size,
                     const std::vector<Marker>& markers);

// Bytes an unprivileged writer may still put in the file system holding `directory`.
std::int64_t FreeBytes(const std::string& directory);

struct TailHash {
  std::int64_t length = 0;
  std::uint64_t hash = 0;
  bool operator==(const TailHash&) const = default;
};

// The first `count` bytes, or fewer when the file is shorter.
std::string ReadHead(const std::string& path, std::size_t count);

// A hash of the bytes from `offset` to the end, read in large blocks.
TailHash HashFrom(const std::string& path, std::int64_t offset);

}  // namespace belvane::testing
