#pragma once
// Generated VQF files for the benchmarks: a typical header and a pseudo-random stream.
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::bench {

// Writes a VQF file of `streamBytes` stream bytes behind a typical header.
void WriteVqf(const std::string& path, std::uint64_t streamBytes,
              const std::string& title = "Benchmark title");

// `count` files named "f00000.vqf"... in `folder`, each with `streamBytes` of stream.
// Returns the bare names, in order.
std::vector<std::string> WriteVqfSet(const std::string& folder, int count, std::uint64_t streamBytes);

}  // namespace belvane::bench
