#pragma once
// What a writer would make of a file, held without copying the file: the bytes it writes
// itself are kept, and every range it copies from its source is kept as where it lies there.
// So a new version can be told apart from its source, or checked against what a disk reads
// back, for the cost of what the writer wrote itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/File.h"

namespace belvane {

class FileImage final : public File {
 public:
  // `source` is the file the writer copies from; it must outlive the image and stay as it is.
  explicit FileImage(File& source);

  void Seek(std::int64_t position) override;
  std::int64_t Position() override { return position_; }
  std::int64_t Size() override { return size_; }
  void WriteExact(const void* buffer, std::size_t count) override;
  std::size_t ReadSome(void* buffer, std::size_t count) override;
  // From the source, at the image's end, a range is noted rather than copied.
  std::size_t CopyFrom(File& from, std::size_t count, std::span<char> buffer) override;
  void Close() override {}

  // Appends the `count` source bytes at `sourceAt`, which another file has just copied.
  void NoteCopied(std::int64_t sourceAt, std::int64_t count);

  // Whether the image holds the source's bytes, all of them and nothing else.
  bool SameAsSource();
  // Whether `file` holds exactly the image's bytes: as long, and equal byte for byte. A read
  // of `file` that ends early is a difference; a failed one raises.
  bool MatchedBy(File& file);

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
  // Whether `file` holds the piece's bytes at the piece's place.
  bool PieceMatches(const Piece& piece, File& file);

  File& source_;
  std::optional<std::int64_t> sourceSize_;
  std::vector<Piece> pieces_;
  std::string written_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
};

}  // namespace belvane
