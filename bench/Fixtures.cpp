/*
 * Writes generated benchmark inputs to disk, replacing what the path held. A VQF file is a header
 * followed by its stream, written block by block so that memory use does not grow with the stream.
 */
#include "bench/Fixtures.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/VqfBuilder.h"

namespace belvane::bench {
namespace {

constexpr std::uint64_t kBlock = 1 << 20;

std::string Header(std::uint64_t streamBytes, const std::string& title) {
  // Only the stream's length goes in here; WriteVqf writes its bytes after the header.
  return testing::SampleTags(title).Data("", static_cast<std::uint32_t>(streamBytes)).Build();
}

}  // namespace

void WriteVqf(const std::string& path, std::uint64_t streamBytes, const std::string& title) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << Header(streamBytes, title);
  // A long stream repeats one block: 2.5 MiB goes out as 1, 1 and 0.5 MiB. A shorter one gets a
  // block of its own size.
  const std::string block = testing::PatternBytes(streamBytes < kBlock ? streamBytes : kBlock);
  for (std::uint64_t left = streamBytes; left > 0;) {
    const std::uint64_t part = left < block.size() ? left : block.size();
    out.write(block.data(), static_cast<std::streamsize>(part));
    left -= part;
  }
  // This one check covers a failed open as well, since the stream stays failed from then on.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> WriteVqfSet(const std::string& folder, int count, std::uint64_t streamBytes) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.vqf", i);
    names.emplace_back(name);
    WriteVqf(folder + "/" + name, streamBytes);
  }
  return names;
}

}  // namespace belvane::bench
