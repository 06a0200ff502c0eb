#pragma once
// What the disk allows, done the plainest way, to hold Belvane's figures against.
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::bench {

// A safe whole-file copy: the file copied in the kernel (copy_file_range) to a temporary
// file beside it, fsynced, then renamed over it. The file keeps its bytes.
void SafeCopyInPlace(const std::string& path);

// The same copy of each file in turn, each followed by an fsync of its folder, so that every
// file is there after a power cut once its turn is over.
void SafeCopyEachSyncingFolder(const std::vector<std::string>& paths);

// Reads the first `count` bytes of each of `names` in `folder` (open, one read, close). The
// names are opened relative to the folder, as belvane-cli opens them from inside it.
void ReadHeads(const std::string& folder, const std::vector<std::string>& names, std::size_t count);

// The same reads on `threads` threads at once, each taking the next name not yet taken, so
// the files are opened in the same order and as many requests are in flight as threads.
void ReadHeadsInThreads(const std::string& folder, const std::vector<std::string>& names, std::size_t count,
                        int threads);

// Reads the names a directory holds, in the order it gives them; returns how many.
std::size_t ReadDirectoryNames(const std::string& folder);

// Reads the JSON text at `path` in 64 KiB reads, as apply reads it, and passes it through
// Boost.JSON's streaming parser, one value after another, with a handler that keeps
// nothing: the least any parse of it through that parser costs. Raises std::runtime_error
// when it is not JSON.
void ParseEventsAlone(const std::string& path);

}  // namespace belvane::bench
