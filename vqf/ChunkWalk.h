#pragma once
// The one walk over a header's chunks. The inspection, the rewrite's copy and the rewrite's
// header-size search all step through it, so whatever reads cleanly also writes cleanly.
// The header comes through a buffer a block at a time and its fields are parsed in memory:
// a walk costs a few reads, not one call per field.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/File.h"
#include "vqf/Layout.h"

namespace belvane {

namespace messages {
// A tag's text is held whole; one this process has no room for fails its file alone.
inline constexpr const char* kTagTooLargeToHold = "Not enough memory to hold a tag of this file";
}  // namespace messages

// How far a walk moves from a chunk's length field to the next chunk. A tag's text is read
// with its length as a count, and a negative count reads nothing, so a tag whose length has
// the top bit set holds no payload; any other chunk moves on by its ForwardDistance.
std::int64_t PayloadDistance(const ChunkId& id, std::int32_t length);

// One step of a walk: one chunk, or a run of empty chunks (ID and length all zero bytes),
// which is taken at once with the result of taking its chunks one by one.
struct ChunkStep {
  ChunkId Id{};
  std::int64_t Offset = 0;  // of the ID; of the first one in a run
  std::uint64_t Count = 1;  // more than 1 only in a run
  // The header size designates this chunk, or one of the run's.
  bool Designated = false;
};

class ChunkWalk {
 public:
  explicit ChunkWalk(File& file);
  ~ChunkWalk();
  ChunkWalk(const ChunkWalk&) = delete;
  ChunkWalk& operator=(const ChunkWalk&) = delete;

  // The first 12 bytes, and the header size after them; each raises "Read beyond end of
  // file" when the file ends first.
  std::string_view Preamble();
  std::int32_t HeaderSize();

  // Where the next step begins: after the step in hand, its payload skipped.
  std::int64_t NextOffset() const { return next_; }

  // Reads the next chunk's ID, then ReadLength its length field. A file that ends between
  // the two has had the ID read, as a walk of one field after another would.
  const ChunkStep& NextId();
  std::int32_t ReadLength();

  // `count` bytes from right after the step's length field, running into the next chunk
  // if they must. The view lasts until the walk is used again.
  std::string_view Following(std::size_t count);
  // The step's payload as a tag's text: empty for a length of 0 or less. A length beyond the
  // end fails before anything is allocated, leaving `text` as it was; a text there is no
  // memory for fails with kTagTooLargeToHold.
  void ReadText(std::int32_t length, std::string& text);
  // Writes the file's `count` bytes at `offset` to `to` at its position. Bytes beyond the
  // buffer go by `to`'s CopyFrom, through `buffer` where the kernel cannot move them. Fails
  // before writing anything when the file ends first.
  void CopyRange(std::int64_t offset, std::int64_t count, File& to, std::span<char> buffer);

  // The file's size: what the first block showed of a file no longer than it, else asked of
  // the file once.
  std::int64_t FileSize();

 private:
  std::string_view Window(std::int64_t offset, std::size_t count);
  std::string_view From(std::int64_t offset, std::size_t block);
  void Fill(std::int64_t offset, std::size_t count);
  bool Holds(std::int64_t offset, std::size_t count) const;
  std::uint64_t RunLength(std::int64_t start);
  std::int64_t BufferEnd() const { return bufferStart_ + static_cast<std::int64_t>(bufferLength_); }

  // The kernel copies into a page-aligned buffer several times faster than into one that
  // is merely aligned for any object.
  static constexpr std::size_t kPageSize = 4096;
  struct PageAlignedDelete {
    void operator()(char* bytes) const;
  };

  File& file_;
  // Most headers fit in the first block, which costs little more than the smallest read and
  // is part of the walk, so a walk of a small file allocates nothing; a longer one moves on
  // to a larger block of its own.
  static constexpr std::size_t kFirstBlock = 4096;
  alignas(kPageSize) char firstBlock_[kFirstBlock];
  std::unique_ptr<char[], PageAlignedDelete> larger_;
  char* bytes_;
  std::size_t capacity_ = kFirstBlock;
  std::int64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
  std::size_t fills_ = 0;
  // Where a read met the end of the file, once one has.
  std::optional<std::int64_t> end_;
  std::optional<std::int64_t> size_;
  std::optional<std::int32_t> headerSize_;
  ChunkStep step_;
  std::optional<std::int32_t> length_;
  std::int64_t next_ = kChunksOffset;
};

}  // namespace belvane
