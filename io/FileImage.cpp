/*
 * Builds a writer's output as a row of pieces that lie end to end from 0 to the size, in order of
 * start and without gaps. A write inside the image replaces what it covers, a write at the end
 * adds to the last piece or starts a new one, and a copy from the source adds only a range. Reads
 * and comparisons find the bytes again through the pieces. Both move the source's own position, so
 * each access to the source seeks first.
 */
#include "io/FileImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "io/IoError.h"

namespace belvane {
namespace {

// How much is compared at a time: large enough that a read back of a big file from the page
// cache costs few calls, small enough to stay in the processor's cache.
constexpr std::int64_t kCompareBlock = 256 * 1024;

// Reads up to `count` bytes of `file` at `position`; fewer only where it ends.
std::size_t ReadUpTo(File& file, std::int64_t position, char* out, std::size_t count) {
  file.Seek(position);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t got = file.ReadSome(out + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

FileImage::FileImage(File& source) : source_(source) {}

void FileImage::Seek(std::int64_t position) {
  if (position < 0) ThrowErrno(EINVAL);
  position_ = position;
}

void FileImage::WriteExact(const void* buffer, std::size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  // Past the end, the file between reads as zeros, as a real one's would.
  if (position_ > size_) {
    const std::string zeros(static_cast<std::size_t>(position_ - size_), '\0');
    // Append advances the position by what it adds, so it has to start from the old end. With size
    // 10 and position 14, four zeros go in at 10 and the position is back at 14 for the caller's
    // bytes.
    position_ = size_;
    Append(zeros.data(), zeros.size());
  }
  // A write may straddle the end: with size 10, position 8 and 5 bytes, 2 overwrite and 3 are
  // appended. Overwrite leaves the position at the end, where Append needs it.
  const std::size_t inside = static_cast<std::size_t>(std::min<std::int64_t>(size_ - position_, count));
  if (inside > 0) Overwrite(bytes, inside);
  if (inside < count) Append(bytes + inside, count - inside);
}

std::size_t FileImage::ReadSome(void* buffer, std::size_t count) {
  if (count == 0 || position_ >= size_) return 0;
  const Piece& piece = pieces_[PieceAt(position_)];
  const std::int64_t into = position_ - piece.start;
  // A read stops at its piece's end, so it can return fewer bytes than asked before the image
  // ends; a caller that needs them all must loop.
  const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(piece.length - into, count));
  std::size_t got = wanted;
  if (piece.sourceAt) {
    source_.Seek(*piece.sourceAt + into);
    got = source_.ReadSome(buffer, wanted);
  } else {
    std::memcpy(buffer, written_.data() + piece.writtenAt + into, wanted);
  }
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::size_t FileImage::CopyFrom(File& from, std::size_t count, std::span<char> buffer) {
  // Noting a range sets the size from the position, so it is right only at the image's end.
  // Elsewhere, or from another file, the bytes take the general path.
  if (&from != &source_ || position_ != size_) return File::CopyFrom(from, count, buffer);
  const std::int64_t at = from.Position();
  const std::int64_t left = std::max<std::int64_t>(SourceSize() - at, 0);
  const std::int64_t noted = std::min<std::int64_t>(left, static_cast<std::int64_t>(count));
  if (noted == 0) return 0;
  NoteCopied(at, noted);
  // No byte was read, so the source is moved on by hand, as a real copy would leave it.
  from.Seek(at + noted);
  return static_cast<std::size_t>(noted);
}

void FileImage::NoteCopied(std::int64_t sourceAt, std::int64_t count) {
  if (count <= 0) return;
  Piece* last = pieces_.empty() ? nullptr : &pieces_.back();
  // Copies that follow on in the source become one piece: 50 bytes from 100, then 30 from 150, are
  // kept as 80 from 100.
  if (last && last->sourceAt && *last->sourceAt + last->length == sourceAt) {
    last->length += count;
  } else {
    pieces_.push_back({position_, count, sourceAt, 0});
  }
  position_ += count;
  size_ = position_;
}

bool FileImage::SameAsSource() {
  if (size_ != SourceSize()) return false;
  for (const Piece& piece : pieces_) {
    // A range copied to the offset it came from equals itself and needs no reading. A written
    // piece has no source offset, so it never passes here and is compared.
    if (piece.sourceAt == piece.start) continue;
    if (!PieceMatches(piece, source_)) return false;
  }
  return true;
}

bool FileImage::MatchedBy(File& file) {
  if (file.Size() != size_) return false;
  for (const Piece& piece : pieces_) {
    if (!PieceMatches(piece, file)) return false;
  }
  return true;
}

std::size_t FileImage::PieceAt(std::int64_t position) const {
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), position,
                                      [](std::int64_t at, const Piece& piece) { return at < piece.start; });
  // The last piece starting at or before the position. The first starts at 0, so a position of 0
  // or more in a non-empty image always has one; on an empty image the subtraction would wrap.
  return static_cast<std::size_t>(after - pieces_.begin()) - 1;
}

void FileImage::Append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  Piece* last = pieces_.empty() ? nullptr : &pieces_.back();
  // The last piece can grow only while its bytes end the written buffer. An overwrite elsewhere
  // adds to that buffer too, and then a new piece is needed.
  if (last && !last->sourceAt &&
      last->writtenAt + static_cast<std::size_t>(last->length) == written_.size()) {
    last->length += static_cast<std::int64_t>(count);
  } else {
    pieces_.push_back({size_, static_cast<std::int64_t>(count), std::nullopt, written_.size()});
  }
  written_.append(bytes, count);
  position_ += static_cast<std::int64_t>(count);
  size_ = position_;
}

// A writer that comes back over what it wrote (the rewrite, to the header size's four
// bytes) has the pieces it covers simply replaced by one of written bytes.
void FileImage::Overwrite(const char* bytes, std::size_t count) {
  const std::int64_t end = position_ + static_cast<std::int64_t>(count);
  // Both cuts come before any iterator is taken, since a cut inserts into the vector. Overwriting
  // 8 to 12 in one piece of 100 bytes gives pieces at 0, 8 and 12, and just the middle one is
  // replaced. Replaced written bytes stay in the buffer, unused, so other pieces' offsets hold.
  SplitAt(position_);
  SplitAt(end);
  const auto first = pieces_.begin() + static_cast<std::ptrdiff_t>(PieceAt(position_));
  auto last = first;
  while (last != pieces_.end() && last->start < end) ++last;
  const auto at = pieces_.erase(first, last);
  pieces_.insert(at, Piece{position_, static_cast<std::int64_t>(count), std::nullopt, written_.size()});
  written_.append(bytes, count);
  position_ = end;
}

void FileImage::SplitAt(std::int64_t position) {
  if (position <= 0 || position >= size_) return;
  const std::size_t index = PieceAt(position);
  Piece& piece = pieces_[index];
  if (piece.start == position) return;
  const std::int64_t into = position - piece.start;
  Piece rest = piece;
  rest.start = position;
  rest.length = piece.length - into;
  if (rest.sourceAt) *rest.sourceAt += into;
  rest.writtenAt += static_cast<std::size_t>(into);
  // Shortened before the insertion, which may move the pieces and leave this reference dangling.
  piece.length = into;
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
}

std::int64_t FileImage::SourceSize() {
  if (!sourceSize_) sourceSize_ = source_.Size();
  return *sourceSize_;
}

bool FileImage::PieceMatches(const Piece& piece, File& file) {
  const auto block = static_cast<std::size_t>(std::min(piece.length, kCompareBlock));
  const auto image = std::make_unique_for_overwrite<char[]>(block);
  const auto held = std::make_unique_for_overwrite<char[]>(block);
  for (std::int64_t done = 0; done < piece.length;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(piece.length - done, block));
    const char* expected = image.get();
    if (piece.sourceAt) {
      source_.Seek(*piece.sourceAt + done);
      source_.ReadExact(image.get(), count);
    } else {
      expected = written_.data() + piece.writtenAt + done;
    }
    // The file may be the source itself, as in SameAsSource, so the expected bytes are already in
    // their own buffer before this seek moves it.
    if (ReadUpTo(file, piece.start + done, held.get(), count) != count) return false;
    if (std::memcmp(expected, held.get(), count) != 0) return false;
    done += static_cast<std::int64_t>(count);
  }
  return true;
}

}  // namespace belvane
