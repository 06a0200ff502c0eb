#include "vqf/Rewrite.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "io/IoError.h"
#include "vqf/Fields.h"
#include "vqf/Layout.h"

namespace belvane {
namespace {

constexpr std::size_t kCopyBufferSize = 10000;
constexpr std::int64_t kBlockSize = kCopyBufferSize;
// Up to a hundred blocks move in one copy inside the kernel: per call, not per byte, is
// what a block-by-block copy costs.
constexpr std::int64_t kStretchSize = 100 * kBlockSize;

// One tag as the chunk loop sees it, in the fixed visiting order.
struct TagSlot {
  ChunkId id;
  bool change;
  bool writesChunk;  // false only for a file name dropped without "Permission to save"
  const std::string* text;
};

using TagSlots = std::array<TagSlot, 5>;

TagSlots SlotsFor(const TagEdits& edits) {
  const auto plain = [](const ChunkId& id, const TagEdit& edit) {
    return TagSlot{id, edit.Change, true, &edit.Text};
  };
  return {{
      plain(kNameId, edits.Title),
      plain(kAuthId, edits.Author),
      plain(kCopyrightId, edits.Copyright),
      plain(kCommentId, edits.Comment),
      TagSlot{kFileId, edits.FileName.Change, edits.FileName.Keep, &edits.FileName.Text},
  }};
}

class HeaderRewriter {
 public:
  HeaderRewriter(File& source, File& temp, const TagEdits& edits)
      : source_(source), temp_(temp), edits_(edits), slots_(SlotsFor(edits)), buffer_(kCopyBufferSize) {}

  void Run(const ProgressSink& progress) {
    CopyPreamble();
    WriteLen(temp_, 0);
    headerSize_ = ReadLen(source_);
    const std::int32_t dataLength = RewriteChunks();
    WriteInfo(temp_, kDataId);
    WriteLen(temp_, dataLength);
    const std::int64_t headerEnd = temp_.Position();
    FixHeaderSize(ChosenTarget());
    temp_.Seek(headerEnd);
    CopyStream(progress);
  }

 private:
  void CopyPreamble() {
    source_.ReadExact(buffer_.data(), kPreambleSize);
    temp_.WriteExact(buffer_.data(), kPreambleSize);
  }

  // Walks the source's chunks up to "DATA"; returns the length field "DATA" carries.
  std::int32_t RewriteChunks() {
    std::array<bool, 5> done{};
    for (;;) {
      const ChunkId id = ReadInfo(source_);
      if (source_.Position() == std::int64_t{headerSize_} + kDesignatedIdEnd) designated_ = id;
      const std::int32_t length = ReadLen(source_);
      bool replaced = false;
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        const TagSlot& slot = slots_[i];
        if (id != slot.id && (done[i] || id != kDataId)) continue;
        if (slot.change) {
          if (id != kDataId) source_.Seek(source_.Position() + PayloadDistance(id, length));
          if (slot.writesChunk) WriteTag(slot);
          replaced = true;
        }
        done[i] = true;
      }
      if (id == kDataId) return length;
      if (!replaced) CopyChunk(id, length);
    }
  }

  void WriteTag(const TagSlot& slot) {
    WriteInfo(temp_, slot.id);
    WriteLen(temp_, static_cast<std::int32_t>(slot.text->size()));
    WriteLine(temp_, *slot.text);
  }

  // The payload goes through the copy buffer in pieces; its length is checked against
  // what the source holds first, so a hostile length fails before any copying. A tag with a
  // negative length keeps that length field and, as the inspection read it, no payload.
  void CopyChunk(const ChunkId& id, std::int32_t length) {
    WriteInfo(temp_, id);
    WriteLen(temp_, length);
    std::int64_t left = PayloadDistance(id, length);
    if (!source_.HasBytesLeft(left)) ThrowReadBeyondEnd();
    while (left > 0) {
      const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(left, kCopyBufferSize));
      source_.ReadExact(buffer_.data(), piece);
      temp_.WriteExact(buffer_.data(), piece);
      left -= static_cast<std::int64_t>(piece);
    }
  }

  // A source whose header size designates no chunk start gets "DATA", where well-formed
  // files point.
  ChunkId ChosenTarget() const {
    if (const std::optional<ChunkId> target = ChoiceTarget(edits_.HeaderPtr)) return *target;
    return designated_.value_or(kDataId);
  }

  // The first chunk of the new header with ID `target` is designated; none leaves 0.
  void FixHeaderSize(const ChunkId& target) {
    temp_.Seek(kChunksOffset);
    while (!temp_.AtEnd()) {
      const ChunkId id = ReadInfo(temp_);
      if (id == target) {
        const std::int64_t idEnd = temp_.Position();
        temp_.Seek(kHeaderSizeOffset);
        WriteLen(temp_, static_cast<std::int32_t>(idEnd - kDesignatedIdEnd));
        return;
      }
      const std::int32_t length = ReadLen(temp_);
      temp_.Seek(temp_.Position() + PayloadDistance(id, length));
    }
  }

  // Reports before each 10000-byte block, never after the last one. A stretch of blocks is
  // reported, then moved: between two real files in one copy inside the kernel.
  void CopyStream(const ProgressSink& progress) {
    const std::int64_t sourceSize = source_.Size();
    while (!source_.AtEnd()) {
      const std::int64_t stretch = StretchLength(sourceSize);
      for (std::int64_t block = 0; block < stretch; block += kBlockSize)
        Report(progress, temp_.Position() + block, sourceSize);
      if (!MoveStretch(stretch)) return;
    }
  }

  // What is left of the stream, up to a stretch; one block if the source grew meanwhile.
  std::int64_t StretchLength(std::int64_t sourceSize) {
    const std::int64_t left = sourceSize - source_.Position();
    return left <= 0 ? kBlockSize : std::min(left, kStretchSize);
  }

  // False when the source ended first.
  bool MoveStretch(std::int64_t stretch) {
    while (stretch > 0) {
      const std::size_t moved = temp_.CopyFrom(source_, static_cast<std::size_t>(stretch), buffer_);
      if (moved == 0) return false;
      stretch -= static_cast<std::int64_t>(moved);
    }
    return true;
  }

  static void Report(const ProgressSink& progress, std::int64_t done, std::int64_t total) {
    if (progress) progress(Percentage(done, total));
  }

  static int Percentage(std::int64_t done, std::int64_t total) {
    const std::int64_t percent = done * 100 / total;
    return percent > INT_MAX ? INT_MAX : static_cast<int>(percent);
  }

  File& source_;
  File& temp_;
  const TagEdits& edits_;
  const TagSlots slots_;
  std::vector<char> buffer_;
  std::int32_t headerSize_ = 0;
  std::optional<ChunkId> designated_;
};

}  // namespace

void RewriteHeader(File& source, File& temp, const TagEdits& edits, const ProgressSink& progress) {
  HeaderRewriter(source, temp, edits).Run(progress);
}

}  // namespace belvane
