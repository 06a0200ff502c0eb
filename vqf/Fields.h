#pragma once
// The six primitives that move header fields at the file's position: a chunk ID (Info), a
// 32-bit number (Len) and a run of text bytes (Line). Each raises IoError on any failure.
#include <cstdint>
#include <string>

#include "io/File.h"
#include "vqf/Layout.h"

namespace belvane {

// A chunk's four-byte ID.
ChunkId ReadInfo(File& file);
// A length, the header size or a stream parameter: two big-endian halves, high first, taken
// as a signed 32-bit bit pattern.
std::int32_t ReadLen(File& file);
// A tag's text: `count` bytes as a byte string; a count of 0 or less reads nothing. A count
// larger than the bytes left fails before anything is allocated.
std::string ReadLine(File& file, std::int32_t count);

// The counterparts: the four ID bytes, the number big-endian, the text's bytes as they are.
void WriteInfo(File& file, const ChunkId& id);
void WriteLen(File& file, std::int32_t value);
void WriteLine(File& file, const std::string& text);

}  // namespace belvane
