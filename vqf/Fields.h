#pragma once
// The six primitives that move header fields. Each raises IoError on any failure.
#include <cstdint>
#include <string>

#include "io/File.h"
#include "vqf/Layout.h"

namespace belvane {

ChunkId ReadInfo(File& file);
// Two big-endian halves, high first, taken as a signed 32-bit bit pattern.
std::int32_t ReadLen(File& file);
// `count` bytes as a byte string; a count of 0 or less reads nothing. A count larger than
// the bytes left fails before anything is allocated.
std::string ReadLine(File& file, std::int32_t count);

void WriteInfo(File& file, const ChunkId& id);
void WriteLen(File& file, std::int32_t value);
void WriteLine(File& file, const std::string& text);

}  // namespace belvane
