#pragma once
// Where the fields of a VQF header sit, and the chunk IDs the program knows.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace belvane {

constexpr std::int64_t kPreambleSize = 12;
constexpr std::int64_t kHeaderSizeOffset = 12;
constexpr std::int64_t kChunksOffset = 16;
// A chunk's ID and length field.
constexpr std::int64_t kChunkHeadSize = 8;
// A walker has just read the ID of the designated chunk when its position is header size + 20.
constexpr std::int64_t kDesignatedIdEnd = kChunksOffset + 4;

using ChunkId = std::array<char, 4>;

constexpr ChunkId MakeChunkId(const char (&text)[5]) { return {text[0], text[1], text[2], text[3]}; }

inline std::string ToString(const ChunkId& id) { return std::string(id.data(), id.size()); }

constexpr ChunkId kCommId = MakeChunkId("COMM");
constexpr ChunkId kNameId = MakeChunkId("NAME");
constexpr ChunkId kAuthId = MakeChunkId("AUTH");
constexpr ChunkId kCopyrightId = MakeChunkId("(c) ");
constexpr ChunkId kCommentId = MakeChunkId("COMT");
constexpr ChunkId kFileId = MakeChunkId("FILE");
constexpr ChunkId kDataId = MakeChunkId("DATA");

// Lengths are signed in the file, but a length with the top bit set is taken as the
// unsigned byte count its bits spell, so no walk can move backwards.
constexpr std::int64_t ForwardDistance(std::int32_t length) {
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(length));
}

// Whether `count` bytes can be written as a length or a header size without setting the top
// bit, which every reader takes for no payload at all.
constexpr bool FitsLengthField(std::uint64_t count) { return count <= 0x7FFFFFFFu; }

}  // namespace belvane
