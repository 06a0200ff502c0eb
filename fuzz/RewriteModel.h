#pragma once
// A second, deliberately plain account of what a rewrite must produce, worked out on the
// bytes alone. The fuzzer holds the real rewrite to it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  std::vector<ModelChunk> chunks;  // the last one is DATA
  std::int32_t dataLength = 0;
  std::int64_t streamStart = 0;
};

// Nothing when the chunk row does not reach a whole "DATA" head inside the bytes.
std::optional<ModelHeader> WalkModel(const std::string& bytes);

// The bytes a successful rewrite of `source` must write; nothing when it must fail.
std::optional<std::string> ExpectedRewrite(const std::string& source, const TagEdits& edits);

}  // namespace belvane::fuzz
