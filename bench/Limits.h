#pragma once
// What the disk allows, done the plainest way, to hold Belvane's figures against.
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::bench {

// A safe whole-file copy: the file copied in the kernel (copy_file_range) to a temporary
// file beside it, fsynced, then renamed over it. The file keeps its bytes.
void SafeCopyInPlace(const std::string& path);

// Reads the first `count` bytes of each file (open, one read, close).
void ReadHeads(const std::vector<std::string>& paths, std::size_t count);

// Reads the names a directory holds, in the order it gives them; returns how many.
std::size_t ReadDirectoryNames(const std::string& folder);

}  // namespace belvane::bench
