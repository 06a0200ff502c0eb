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

// The five chunks whose payload is a text: "NAME", "AUTH", "(c) ", "COMT" and "FILE".
constexpr bool IsTagId(const ChunkId& id) {
  return id == kNameId || id == kAuthId || id == kCopyrightId || id == kCommentId || id == kFileId;
}

// How far every walk moves from a chunk's length field to the next chunk. A tag's text is
// read with a count, and a negative count reads nothing, so a tag with the top bit set has no
// payload; any other chunk moves on by its ForwardDistance. The rewrite and its header-size
// search follow the inspection here, so a file that reads cleanly also writes cleanly.
constexpr std::int64_t PayloadDistance(const ChunkId& id, std::int32_t length) {
  if (length < 0 && IsTagId(id)) return 0;
  return ForwardDistance(length);
}

}  // namespace belvane
