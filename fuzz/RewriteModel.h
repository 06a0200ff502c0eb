#pragma once
// A second, deliberately plain account of what a walk finds and a rewrite must produce,
// worked out on the bytes alone, one chunk after another. The fuzzers hold the real walk and
// rewrite to it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vqf/HeaderSummary.h"
#include "vqf/Layout.h"
#include "vqf/Rewrite.h"

namespace belvane::fuzz {

struct ModelChunk {
  ChunkId id{};
  std::int64_t offset = 0;  // of the ID
  std::int32_t length = 0;  // the field as stored
  std::string payload;      // empty for DATA, and for a text whose length is negative
};

struct ModelHeader {
  std::int32_t headerSize = 0;
  std::vector<ModelChunk> chunks;  // every chunk whose head was read; the last one is DATA
  bool reachesData = false;        // a whole "DATA" head inside the bytes, and every payload before it
  std::int32_t dataLength = 0;
  std::int64_t streamStart = 0;
};

// The chunks one by one from offset 16, as far as their heads lie inside the bytes; a payload
// that runs past the end stops the walk after its chunk.
ModelHeader WalkAll(const std::string& bytes);

// Nothing when the chunk row does not reach a whole "DATA" head inside the bytes.
std::optional<ModelHeader> WalkModel(const std::string& bytes);

// The chunk list an inspection keeps: the chunks in order, each run of empty ones in one entry.
std::vector<ChunkEntry> ListedChunks(const ModelHeader& header);

// The bytes a successful rewrite of `source` must write; nothing when it must fail.
std::optional<std::string> ExpectedRewrite(const std::string& source, const TagEdits& edits);

}  // namespace belvane::fuzz
