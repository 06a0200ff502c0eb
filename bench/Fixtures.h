#pragma once
// Generated files for the benchmarks: VQF files with a typical header and a pseudo-random
// stream, and texts given whole.
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::bench {

// Writes a VQF file of `streamBytes` stream bytes behind a typical header.
void WriteVqf(const std::string& path, std::uint64_t streamBytes,
              const std::string& title = "Benchmark title");

// Writes `text` as the whole of the file at `path`.
void WriteText(const std::string& path, const std::string& text);

// `count` files named "f00000.vqf"... in `folder`, each with `streamBytes` of stream.
// Returns the bare names, in order.
std::vector<std::string> WriteVqfSet(const std::string& folder, int count, std::uint64_t streamBytes);

}  // namespace belvane::bench
