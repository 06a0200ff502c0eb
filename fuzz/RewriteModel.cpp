/*
 * Walks a header's chunks over a byte string, and from that walk assembles the bytes a rewrite
 * should give. WalkAll records the chunks with their payloads and whether DATA was reached;
 * WalkModel keeps only walks that got there, and ListedChunks folds runs of empty chunks.
 * ExpectedRewrite builds the new row first and then searches it for the designated chunk, since
 * the header size depends on where the chunks finally land. PayloadBytes sets the step for both
 * passes, so they agree on text lengths.
 */
#include "fuzz/RewriteModel.h"

#include <array>
#include <cstring>

#include "vqf/TagTable.h"

namespace belvane::fuzz {
namespace {

std::int32_t BigEndianAt(const std::string& bytes, std::int64_t offset) {
  // Gathered unsigned so that the shifts never touch a sign bit; 80 00 00 00 comes back negative.
  // The caller makes sure four bytes are there from offset on.
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return static_cast<std::int32_t>(value);
}

std::string BigEndian(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(bits >> (24 - 8 * i));
  return out;
}

struct TagSlot {
  ChunkId id;
  const TagEdit* edit;  // null for the file name
};

// Every tag of the table: the window's five by their names, then the others in order.
std::vector<TagSlot> TagSlots(const TagEdits& edits) {
  std::vector<TagSlot> slots{{kNameId, &edits.Title},
                             {kAuthId, &edits.Author},
                             {kCopyrightId, &edits.Copyright},
                             {kCommentId, &edits.Comment},
                             {kFileId, nullptr}};
  // ExtraTags runs parallel to the table's rows after the window's own, so index 0 pairs with row
  // kWindowTagCount.
  for (std::size_t i = 0; i < edits.ExtraTags.size(); ++i)
    slots.push_back({kTagTable[kWindowTagCount + i].Id, &edits.ExtraTags[i]});
  return slots;
}

// A text is read with its length as a count, and a negative count reads nothing; every
// other chunk's length counts unsigned bytes.
std::int64_t PayloadBytes(const std::string& bytes, std::int64_t idOffset) {
  const std::int32_t length = BigEndianAt(bytes, idOffset + 4);
  // A length field of 0x80000000 gives 0 for a NAME chunk but 2147483648 for an ID outside the
  // table.
  if (length < 0) {
    for (const auto& slot : TagSlots(TagEdits{}))
      if (bytes.compare(static_cast<std::size_t>(idOffset), 4, slot.id.data(), 4) == 0) return 0;
  }
  return static_cast<std::uint32_t>(length);
}

bool Changed(const TagSlot& slot, const TagEdits& edits) {
  return slot.edit ? slot.edit->Change : edits.FileName.Change;
}

// The chunk a changed tag becomes; empty when it is dropped.
std::string NewChunk(const TagSlot& slot, const TagEdits& edits) {
  // The file name carries Keep, the reverse of Drop, hence the negation.
  if (slot.edit ? slot.edit->Drop : !edits.FileName.Keep) return {};
  const std::string& text = slot.edit ? slot.edit->Text : edits.FileName.Text;
  return ToString(slot.id) + BigEndian(static_cast<std::int32_t>(text.size())) + text;
}

ChunkId TargetOf(const ModelHeader& source, int choice) {
  constexpr std::array<ChunkId, 7> kChoices{kDataId,      kCommId,    kNameId, kAuthId,
                                            kCopyrightId, kCommentId, kDataId};
  if (choice != kPtrDefault) return kChoices.at(static_cast<std::size_t>(choice));
  // The default choice keeps to the ID the source designated, wherever that chunk moves; a header
  // size that matches no chunk start falls back to DATA.
  for (const auto& chunk : source.chunks)
    if (chunk.offset == std::int64_t{source.headerSize} + kChunksOffset) return chunk.id;
  return kDataId;
}

std::string NewHeaderRow(const ModelHeader& source, const TagEdits& edits) {
  const auto slots = TagSlots(edits);
  std::string row;
  for (const auto& chunk : source.chunks) {
    if (chunk.id == kDataId) break;
    const TagSlot* tag = nullptr;
    // Each occurrence is looked up afresh, so a source with two NAME chunks gets the new text
    // twice, and a drop removes both.
    for (const auto& slot : slots)
      if (slot.id == chunk.id) tag = &slot;
    if (tag && Changed(*tag, edits))
      row += NewChunk(*tag, edits);
    else
      row += ToString(chunk.id) + BigEndian(chunk.length) + chunk.payload;
  }
  // Changed tags the source lacks go in just before DATA, in slot order.
  for (const auto& slot : slots) {
    bool present = false;
    for (const auto& chunk : source.chunks) present = present || chunk.id == slot.id;
    if (!present && Changed(slot, edits)) row += NewChunk(slot, edits);
  }
  return row + ToString(kDataId) + BigEndian(source.dataLength);
}

bool IsEmpty(const ModelChunk& chunk) { return chunk.id == ChunkId{} && chunk.length == 0; }

}  // namespace

ModelHeader WalkAll(const std::string& bytes) {
  ModelHeader header;
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size < kChunksOffset) return header;
  header.headerSize = BigEndianAt(bytes, kHeaderSizeOffset);
  std::int64_t position = kChunksOffset;
  while (size - position >= 8) {
    ModelChunk chunk;
    chunk.offset = position;
    std::memcpy(chunk.id.data(), bytes.data() + position, 4);
    chunk.length = BigEndianAt(bytes, position + 4);
    const std::int64_t distance = PayloadBytes(bytes, position);
    position += 8;
    if (chunk.id == kDataId) {
      header.chunks.push_back(chunk);
      header.dataLength = chunk.length;
      header.streamStart = position;
      header.reachesData = true;
      return header;
    }
    // The overrunning chunk is still listed, without its payload, and reachesData stays false.
    if (distance > size - position) {
      header.chunks.push_back(chunk);
      return header;
    }
    chunk.payload = bytes.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(distance));
    position += distance;
    header.chunks.push_back(chunk);
  }
  return header;
}

std::optional<ModelHeader> WalkModel(const std::string& bytes) {
  ModelHeader header = WalkAll(bytes);
  if (!header.reachesData) return std::nullopt;
  return header;
}

std::vector<ChunkEntry> ListedChunks(const ModelHeader& header) {
  std::vector<ChunkEntry> listed;
  bool inRun = false;
  for (const auto& chunk : header.chunks) {
    // Three empty chunks in a row give one entry with the first one's offset and a Count of 3.
    if (IsEmpty(chunk) && inRun) {
      ++listed.back().Count;
      continue;
    }
    inRun = IsEmpty(chunk);
    listed.push_back({chunk.id, chunk.offset, chunk.length, 1});
  }
  return listed;
}

std::optional<std::string> ExpectedRewrite(const std::string& source, const TagEdits& edits) {
  const auto header = WalkModel(source);
  if (!header) return std::nullopt;
  const std::string row = NewHeaderRow(*header, edits);

  const ChunkId target = TargetOf(*header, edits.HeaderPtr);
  std::int32_t headerSize = 0;
  // Offsets count from the row's start, as the header size does: behind a first chunk with 16
  // payload bytes, the second is at 24. The first match wins, and a target that was dropped leaves
  // 0.
  for (std::size_t at = 0; at + 8 <= row.size();) {
    if (std::memcmp(row.data() + at, target.data(), 4) == 0) {
      headerSize = static_cast<std::int32_t>(at);
      break;
    }
    at += 8 + static_cast<std::size_t>(PayloadBytes(row, static_cast<std::int64_t>(at)));
  }
  return source.substr(0, kPreambleSize) + BigEndian(headerSize) + row +
         source.substr(static_cast<std::size_t>(header->streamStart));
}

}  // namespace belvane::fuzz
