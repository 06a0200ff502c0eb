#include "vqf/RewriteImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/IoError.h"
#include "vqf/Rewrite.h"

namespace belvane {
namespace {

// How much of the source is compared at a time.
constexpr std::size_t kCompareBlock = 64 * 1024;

}  // namespace

RewriteImage::RewriteImage(File& source) : source_(source) {}

void RewriteImage::Seek(std::int64_t position) {
  if (position < 0) ThrowErrno(EINVAL);
  position_ = position;
}

void RewriteImage::WriteExact(const void* buffer, std::size_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  // Past the end, the file between reads as zeros, as a real one's would.
  if (position_ > size_) {
    const std::string zeros(static_cast<std::size_t>(position_ - size_), '\0');
    position_ = size_;
    Append(zeros.data(), zeros.size());
  }
  const std::size_t inside = static_cast<std::size_t>(std::min<std::int64_t>(size_ - position_, count));
  if (inside > 0) Overwrite(bytes, inside);
  if (inside < count) Append(bytes + inside, count - inside);
}

std::size_t RewriteImage::ReadSome(void* buffer, std::size_t count) {
  if (count == 0 || position_ >= size_) return 0;
  const Piece& piece = pieces_[PieceAt(position_)];
  const std::int64_t into = position_ - piece.start;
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

std::size_t RewriteImage::CopyFrom(File& from, std::size_t count, std::span<char> buffer) {
  if (&from != &source_ || position_ != size_) return File::CopyFrom(from, count, buffer);
  const std::int64_t at = from.Position();
  const std::int64_t left = std::max<std::int64_t>(SourceSize() - at, 0);
  const std::int64_t noted = std::min<std::int64_t>(left, static_cast<std::int64_t>(count));
  if (noted == 0) return 0;
  Piece* last = pieces_.empty() ? nullptr : &pieces_.back();
  if (last && last->sourceAt && *last->sourceAt + last->length == at) {
    last->length += noted;
  } else {
    pieces_.push_back({position_, noted, at, 0});
  }
  from.Seek(at + noted);
  position_ += noted;
  size_ = position_;
  return static_cast<std::size_t>(noted);
}

bool RewriteImage::SameAsSource() {
  if (size_ != SourceSize()) return false;
  for (const Piece& piece : pieces_) {
    if (piece.sourceAt == piece.start) continue;
    if (!PieceMatchesSource(piece)) return false;
  }
  return true;
}

std::size_t RewriteImage::PieceAt(std::int64_t position) const {
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), position,
                                      [](std::int64_t at, const Piece& piece) { return at < piece.start; });
  return static_cast<std::size_t>(after - pieces_.begin()) - 1;
}

void RewriteImage::Append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  Piece* last = pieces_.empty() ? nullptr : &pieces_.back();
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

// The rewrite comes back only to the header size's four bytes, so the pieces they cover
// are simply replaced by one of written bytes.
void RewriteImage::Overwrite(const char* bytes, std::size_t count) {
  const std::int64_t end = position_ + static_cast<std::int64_t>(count);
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

void RewriteImage::SplitAt(std::int64_t position) {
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
  piece.length = into;
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
}

std::int64_t RewriteImage::SourceSize() {
  if (!sourceSize_) sourceSize_ = source_.Size();
  return *sourceSize_;
}

bool RewriteImage::PieceMatchesSource(const Piece& piece) {
  const auto block = static_cast<std::size_t>(std::min<std::int64_t>(piece.length, kCompareBlock));
  std::string image(block, '\0');
  std::string held(block, '\0');
  for (std::int64_t done = 0; done < piece.length;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(piece.length - done, block));
    if (piece.sourceAt) {
      source_.Seek(*piece.sourceAt + done);
      source_.ReadExact(image.data(), count);
    } else {
      std::memcpy(image.data(), written_.data() + piece.writtenAt + done, count);
    }
    source_.Seek(piece.start + done);
    source_.ReadExact(held.data(), count);
    if (std::memcmp(image.data(), held.data(), count) != 0) return false;
    done += static_cast<std::int64_t>(count);
  }
  return true;
}

bool WouldChange(File& source, const TagEdits& edits, HeaderSummary* after) {
  source.Seek(0);
  RewriteImage image(source);
  RewriteHeader(source, image, edits, {});
  if (after) {
    image.Seek(0);
    InspectHeader(image, *after);
  }
  return !image.SameAsSource();
}

}  // namespace belvane
