#include "vqf/Rewrite.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "io/IoError.h"
#include "vqf/ChunkWalk.h"
#include "vqf/Fields.h"
#include "vqf/Layout.h"
#include "vqf/StreamCopy.h"
#include "vqf/TagTable.h"

namespace belvane {
namespace {

// Each tag's edit as the chunk loop visits them, in the table's order.
std::array<TagEditView, kTagCount> EditsByRow(const TagEdits& edits) {
  std::array<TagEditView, kTagCount> views;
  for (TagIndex tag = 0; tag < kTagCount; ++tag) views[tag] = edits.Of(tag);
  return views;
}

class HeaderRewriter {
 public:
  HeaderRewriter(File& source, File& temp, const TagEdits& edits)
      : source_(source),
        temp_(temp),
        edits_(edits),
        views_(EditsByRow(edits)),
        walk_(source),
        buffer_(kCopyBlockSize) {}

  RewrittenHeader Run(const ProgressSink& progress) {
    RequireTextsFit();
    const std::string_view preamble = walk_.Preamble();
    temp_.WriteExact(preamble.data(), preamble.size());
    WriteLen(temp_, 0);
    const std::int32_t dataLength = RewriteChunks();
    WriteInfo(temp_, kDataId);
    WriteLen(temp_, dataLength);
    const std::int64_t headerEnd = temp_.Position();
    FixHeaderSize(ChosenTarget(), headerEnd);
    temp_.Seek(headerEnd);
    source_.Seek(streamStart_);
    CopyStream(source_, temp_, buffer_, progress);
    return {streamStart_, headerEnd};
  }

 private:
  void RequireTextsFit() const {
    for (const TagEditView& edit : views_) {
      if (edit.Change && edit.WritesChunk && !FitsLengthField(edit.Text->size()))
        throw IoError(messages::kTagTooLong);
    }
  }

  // Walks the source's chunks up to "DATA"; returns the length field "DATA" carries. The walk
  // skips every payload it is not asked for, the old texts of replaced tags among them.
  std::int32_t RewriteChunks() {
    std::array<bool, kTagCount> done{};
    for (;;) {
      const ChunkStep step = walk_.NextId();
      if (step.Designated) designated_ = step.Id;
      const std::int32_t length = walk_.ReadLength();
      bool replaced = false;
      for (TagIndex tag = 0; tag < kTagCount; ++tag) {
        const ChunkId& id = kTagTable[tag].Id;
        if (step.Id != id && (done[tag] || step.Id != kDataId)) continue;
        const TagEditView& edit = views_[tag];
        if (edit.Change) {
          if (edit.WritesChunk) WriteTag(id, *edit.Text);
          replaced = true;
        }
        done[tag] = true;
      }
      if (step.Id == kDataId) {
        streamStart_ = step.Offset + kChunkHeadSize;
        return length;
      }
      if (!replaced) CopyChunk(step, length);
    }
  }

  void WriteTag(const ChunkId& id, const std::string& text) {
    WriteInfo(temp_, id);
    WriteLen(temp_, static_cast<std::int32_t>(text.size()));
    WriteLine(temp_, text);
  }

  // The head first, then the payload, whose length is checked against what the source holds,
  // so a hostile length fails before any of it is copied. A tag with a negative length keeps
  // that length field and, as the inspection read it, no payload; a run of empty chunks is
  // its heads alone.
  void CopyChunk(const ChunkStep& step, std::int32_t length) {
    const std::int64_t heads = kChunkHeadSize * static_cast<std::int64_t>(step.Count);
    walk_.CopyRange(step.Offset, heads, temp_, buffer_);
    walk_.CopyRange(step.Offset + heads, PayloadDistance(step.Id, length), temp_, buffer_);
  }

  // A source whose header size designates no chunk start gets "DATA", where well-formed
  // files point.
  ChunkId ChosenTarget() const {
    if (const std::optional<ChunkId> target = ChoiceTarget(edits_.HeaderPtr)) return *target;
    return designated_.value_or(kDataId);
  }

  // The first chunk of the new header with ID `target` is designated; none leaves 0. The
  // new header is walked as the inspection will walk it.
  void FixHeaderSize(const ChunkId& target, std::int64_t headerEnd) {
    ChunkWalk search(temp_);
    while (search.NextOffset() < headerEnd) {
      const ChunkStep& step = search.NextId();
      if (step.Id == target) {
        const std::int64_t headerSize = step.Offset - kChunksOffset;
        if (!FitsLengthField(static_cast<std::uint64_t>(headerSize))) throw IoError(messages::kHeaderTooLong);
        temp_.Seek(kHeaderSizeOffset);
        WriteLen(temp_, static_cast<std::int32_t>(headerSize));
        return;
      }
      search.ReadLength();
    }
  }

  File& source_;
  File& temp_;
  const TagEdits& edits_;
  const std::array<TagEditView, kTagCount> views_;
  ChunkWalk walk_;
  std::vector<char> buffer_;
  std::int64_t streamStart_ = 0;
  std::optional<ChunkId> designated_;
};

}  // namespace

RewrittenHeader RewriteHeader(File& source, File& temp, const TagEdits& edits, const ProgressSink& progress) {
  return HeaderRewriter(source, temp, edits).Run(progress);
}

}  // namespace belvane
