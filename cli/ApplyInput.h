#pragma once
// The JSON `apply` reads: an array of objects shaped like those `show --json` prints, checked
// in full (keys, types, code page) before any file is looked at.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"

namespace belvane::cli {

// A tag's key as given: its text, in the code page, or nothing for null, which removes the tag.
using TagValue = std::optional<std::string>;

// One object of the array. The read-only keys stay as given, since the file's values are
// plain ASCII.
struct ApplyObject {
  std::size_t index = 0;
  std::string file;
  // By row of the tag table; nothing where the key is left out.
  std::array<std::optional<TagValue>, kTagCount> tags;
  std::optional<bool> hasFileChunk;
  std::optional<std::string> headerPtr;
  std::optional<std::string> channels;
  std::optional<std::string> kbpsPerChannel;
  std::optional<std::string> sampleRate;
  std::optional<std::vector<ChunkEntry>> chunks;
  // Present: null (the file read cleanly) or the message its reading stopped with.
  std::optional<std::optional<std::string>> error;
};

struct ApplyInput {
  std::vector<ApplyObject> objects;
  // Every fault found, each naming the object (index and file) and the key.
  std::vector<std::string> problems;
};

ApplyInput ParseApplyInput(const std::string& json);

// "object 3 ("b.vqf")", or "object 3" while its file is unknown.
std::string ObjectLabel(std::size_t index, const std::string* file);

}  // namespace belvane::cli
