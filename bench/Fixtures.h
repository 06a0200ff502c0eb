#pragma once
// Generated files for the benchmarks: VQF files with a typical header and a pseudo-random
// stream, and texts given whole.
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::bench {

constexpr std::uint64_t kMiB = 1 << 20;

// Writes a VQF file of `streamBytes` stream bytes behind a typical header.
void WriteVqf(const std::string& path, std::uint64_t streamBytes,
              const std::string& title = "Benchmark title");

// Writes `text` as the whole of the file at `path`.
void WriteText(const std::string& path, const std::string& text);

// `count` files named "f00000.vqf"... in `folder`, each with `streamBytes` of stream.
// Returns the bare names, in order.
std::vector<std::string> WriteVqfSet(const std::string& folder, int count, std::uint64_t streamBytes);

// Like WriteVqfSet, but each file holds its header and only the first 4 KiB of its stream:
// the rest is a hole, so each shows its full size and takes almost no room. Inspecting
// one reads no further than a whole song, so thousands of songs fit on any disk.
std::vector<std::string> WriteSparseVqfSet(const std::string& folder, int count, std::uint64_t streamBytes);

// Like WriteVqfSet, for a disk with no room for a block per file: `files` files are written
// and the rest of the set are hard links to them in turn, each name a file of its own to a
// walk and to an inspection.
std::vector<std::string> WriteLinkedVqfSet(const std::string& folder, int count, std::uint64_t streamBytes,
                                           int files);

// Each of `names` joined to `folder`.
std::vector<std::string> PathsOf(const std::string& folder, const std::vector<std::string>& names);

// The name of file `index` of a set of `count`: "f00000.vqf", with seven digits in a set of
// more than 100 000, so the names sort in the order they were made.
std::string SetName(int index, int count);

}  // namespace belvane::bench
