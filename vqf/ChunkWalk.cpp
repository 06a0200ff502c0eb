#include "vqf/ChunkWalk.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "io/IoError.h"
#include "vqf/TagTable.h"

namespace belvane {
namespace {

// A longer header goes on in larger blocks than the first, and a run of empty chunks in
// larger still, though small enough to stay in the processor's cache, where copying into
// them is fastest.
constexpr std::size_t kNextBlock = 64 * 1024;
constexpr std::size_t kRunBlock = 128 * 1024;

std::uint64_t Word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::int32_t BigEndianAt(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return static_cast<std::int32_t>(value);
}

// How many of the `heads` eight-byte heads at `bytes` are empty before the first that is not.
// Eight at a time, so a long run is looked at about as fast as memory reads.
std::size_t EmptyHeads(const char* bytes, std::size_t heads) {
  std::size_t index = 0;
  for (; index + 8 <= heads; index += 8) {
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < 8; ++k) any |= Word(bytes + (index + k) * kChunkHeadSize);
    if (any != 0) break;
  }
  while (index < heads && Word(bytes + index * kChunkHeadSize) == 0) ++index;
  return index;
}

}  // namespace

std::int64_t PayloadDistance(const ChunkId& id, std::int32_t length) {
  if (length < 0 && IsTagId(id)) return 0;
  return ForwardDistance(length);
}

void ChunkWalk::PageAlignedDelete::operator()(char* bytes) const {
  ::operator delete[](bytes, std::align_val_t{kPageSize});
}

ChunkWalk::ChunkWalk(File& file) : file_(file), bytes_(firstBlock_) {}

ChunkWalk::~ChunkWalk() = default;

bool ChunkWalk::Holds(std::int64_t offset, std::size_t count) const {
  if (fills_ == 0 || offset < bufferStart_ || offset > BufferEnd()) return false;
  return offset + static_cast<std::int64_t>(count) <= BufferEnd() || end_ == BufferEnd();
}

void ChunkWalk::Fill(std::int64_t offset, std::size_t count) {
  if (capacity_ < count) {
    larger_.reset(static_cast<char*>(::operator new[](count, std::align_val_t{kPageSize})));
    bytes_ = larger_.get();
    capacity_ = count;
  }
  // Forgotten first, so a failed read leaves no stale bytes behind.
  bufferLength_ = 0;
  bufferStart_ = offset;
  ++fills_;
  file_.Seek(offset);
  while (bufferLength_ < count) {
    const std::size_t got = file_.ReadSome(bytes_ + bufferLength_, count - bufferLength_);
    if (got == 0) {
      end_ = BufferEnd();
      break;
    }
    bufferLength_ += got;
  }
}

std::string_view ChunkWalk::Window(std::int64_t offset, std::size_t count) {
  if (end_ && offset >= *end_) return {};
  if (!Holds(offset, count)) Fill(offset, std::max(count, fills_ == 0 ? kFirstBlock : kNextBlock));
  const auto skip = static_cast<std::size_t>(offset - bufferStart_);
  return {bytes_ + skip, std::min(count, bufferLength_ - skip)};
}

std::string_view ChunkWalk::From(std::int64_t offset, std::size_t block) {
  if (end_ && offset >= *end_) return {};
  if (!Holds(offset, kChunkHeadSize)) Fill(offset, block);
  const auto skip = static_cast<std::size_t>(offset - bufferStart_);
  return {bytes_ + skip, bufferLength_ - skip};
}

std::int64_t ChunkWalk::FileSize() {
  if (size_) return *size_;
  // The first block tells the size of a file no longer than it without asking the file.
  if (fills_ == 0) Fill(0, kFirstBlock);
  size_ = end_ ? *end_ : file_.Size();
  return *size_;
}

std::string_view ChunkWalk::Preamble() {
  const std::string_view preamble = Window(0, kPreambleSize);
  if (preamble.size() < kPreambleSize) ThrowReadBeyondEnd();
  return preamble;
}

std::int32_t ChunkWalk::HeaderSize() {
  if (headerSize_) return *headerSize_;
  const std::string_view field = Window(kHeaderSizeOffset, 4);
  if (field.size() < 4) ThrowReadBeyondEnd();
  headerSize_ = BigEndianAt(field.data());
  return *headerSize_;
}

const ChunkStep& ChunkWalk::NextId() {
  const std::int64_t designated = std::int64_t{HeaderSize()} + kChunksOffset;
  const std::int64_t offset = next_;
  const std::string_view head = Window(offset, kChunkHeadSize);
  if (head.size() < 4) ThrowReadBeyondEnd();
  step_ = ChunkStep{};
  std::memcpy(step_.Id.data(), head.data(), step_.Id.size());
  step_.Offset = offset;
  length_.reset();
  if (head.size() == kChunkHeadSize) {
    length_ = BigEndianAt(head.data() + 4);
    if (Word(head.data()) == 0) step_.Count = RunLength(offset);
  }
  const std::int64_t into = designated - offset;
  step_.Designated = into >= 0 && into % kChunkHeadSize == 0 &&
                     static_cast<std::uint64_t>(into / kChunkHeadSize) < step_.Count;
  return step_;
}

std::int32_t ChunkWalk::ReadLength() {
  if (!length_) ThrowReadBeyondEnd();
  next_ = step_.Offset + kChunkHeadSize * static_cast<std::int64_t>(step_.Count) +
          PayloadDistance(step_.Id, *length_);
  return *length_;
}

// The empty heads from `start`, the first of them known to be empty. Whole blocks are looked
// at in memory, and a hole the file system reports is passed over without reading it. Where
// the zeros are written out, the file system is asked again only after as many bytes as the
// run has read so far, so asking costs little beside the reading.
std::uint64_t ChunkWalk::RunLength(std::int64_t start) {
  std::int64_t at = start;
  std::int64_t askAt = start;
  for (;;) {
    const std::string_view ahead = From(at, kRunBlock);
    const std::size_t heads = ahead.size() / kChunkHeadSize;
    const std::size_t empty = EmptyHeads(ahead.data(), heads);
    at += kChunkHeadSize * static_cast<std::int64_t>(empty);
    // A head that is not empty, or the end of the file within a head, ends the run.
    if (heads == 0 || empty < heads) break;
    if (at < askAt) continue;
    const std::int64_t zerosEnd = std::min(file_.HoleEnd(at), FileSize());
    if (zerosEnd > at) at += (zerosEnd - at) / kChunkHeadSize * kChunkHeadSize;
    askAt = at + (at - start);
  }
  return static_cast<std::uint64_t>((at - start) / kChunkHeadSize);
}

std::string_view ChunkWalk::Following(std::size_t count) {
  const std::string_view bytes = Window(step_.Offset + kChunkHeadSize, count);
  if (bytes.size() < count) ThrowReadBeyondEnd();
  return bytes;
}

void ChunkWalk::ReadText(std::int32_t length, std::string& text) {
  if (length <= 0) return text.clear();
  const auto count = static_cast<std::size_t>(length);
  if (count <= kNextBlock) {
    const std::string_view bytes = Following(count);
    text.assign(bytes.data(), bytes.size());
    return;
  }
  const std::int64_t start = step_.Offset + kChunkHeadSize;
  if (std::int64_t{length} > FileSize() - start) ThrowReadBeyondEnd();
  std::string read;
  try {
    read.assign(count, '\0');
  } catch (const std::bad_alloc&) {
    throw Error(messages::kTagTooLargeToHold);
  }
  std::size_t held = 0;
  if (Holds(start, 0) && start < BufferEnd()) {
    held = std::min(count, static_cast<std::size_t>(BufferEnd() - start));
    std::memcpy(read.data(), bytes_ + (start - bufferStart_), held);
  }
  file_.Seek(start + static_cast<std::int64_t>(held));
  file_.ReadExact(read.data() + held, count - held);
  text = std::move(read);
}

void ChunkWalk::CopyRange(std::int64_t offset, std::int64_t count, File& to, std::span<char> buffer) {
  if (count <= 0) return;
  const bool held = fills_ > 0 && offset >= bufferStart_ && offset + count <= BufferEnd();
  if (!held && count > FileSize() - offset) ThrowReadBeyondEnd();
  std::int64_t at = offset;
  std::int64_t left = count;
  if (Holds(at, 0) && at < BufferEnd()) {
    const std::int64_t piece = std::min(left, BufferEnd() - at);
    to.WriteExact(bytes_ + (at - bufferStart_), static_cast<std::size_t>(piece));
    at += piece;
    left -= piece;
  }
  if (left == 0) return;
  file_.Seek(at);
  while (left > 0) {
    const std::size_t moved = to.CopyFrom(file_, static_cast<std::size_t>(left), buffer);
    if (moved == 0) ThrowReadBeyondEnd();
    left -= static_cast<std::int64_t>(moved);
  }
}

}  // namespace belvane
