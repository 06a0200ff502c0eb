#pragma once
// What a rewrite would make of a file, held without copying the file: the bytes the rewrite
// writes itself are kept, and every range it copies from the file is kept as where it lies
// there. A dry run inspects exactly the file a write would leave, and a write tells a file
// it would leave as it is, for the cost of the header alone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/File.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagEdits.h"

namespace belvane {

class RewriteImage final : public File {
 public:
  // `source` is the file the rewrite reads; it must outlive the image and stay as it is.
  explicit RewriteImage(File& source);

  void Seek(std::int64_t position) override;
  std::int64_t Position() override { return position_; }
  std::int64_t Size() override { return size_; }
  void WriteExact(const void* buffer, std::size_t count) override;
  std::size_t ReadSome(void* buffer, std::size_t count) override;
  // From the source, at the image's end, a range is noted rather than copied.
  std::size_t CopyFrom(File& from, std::size_t count, std::span<char> buffer) override;
  void Close() override {}

  // Whether the image holds the source's bytes, all of them and nothing else.
  bool SameAsSource();

 private:
  // A stretch of the image: bytes of `written_` from `writtenAt`, or, with `sourceAt`, the
  // source's bytes from there.
  struct Piece {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::optional<std::int64_t> sourceAt;
    std::size_t writtenAt = 0;
    std::int64_t End() const { return start + length; }
  };

  std::size_t PieceAt(std::int64_t position) const;
  void Append(const char* bytes, std::size_t count);
  void Overwrite(const char* bytes, std::size_t count);
  void SplitAt(std::int64_t position);
  std::int64_t SourceSize();
  bool PieceMatchesSource(const Piece& piece);

  File& source_;
  std::optional<std::int64_t> sourceSize_;
  std::vector<Piece> pieces_;
  std::string written_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
};

// Rewrites `source` (open, at any position, only read) with `edits` into memory and says
// whether the new version would differ from the file by a single byte. With `after`, the new
// version is inspected into it, as an inspection of the written file would read it; that
// raises what the inspection raises. Raises what the rewrite raises.
bool WouldChange(File& source, const TagEdits& edits, HeaderSummary* after = nullptr);

}  // namespace belvane
