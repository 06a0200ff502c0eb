#pragma once
// A File over bytes in memory, for tests and fuzzing. `maxChunk` caps what one ReadSome
// delivers, so callers that drop short reads are caught.
#include <memory>
#include <string>

#include "io/File.h"

namespace belvane {

class MemoryFile final : public File {
 public:
  explicit MemoryFile(std::string bytes = {}, std::size_t maxChunk = 0);

  void Seek(std::int64_t position) override;
  std::int64_t Position() override;
  std::int64_t Size() override;
  void WriteExact(const void* buffer, std::size_t count) override;
  std::size_t ReadSome(void* buffer, std::size_t count) override;
  void Close() override;

  const std::string& Bytes() const { return bytes_; }
  bool Closed() const { return closed_; }

 private:
  void RequireOpen() const;

  std::string bytes_;
  std::size_t maxChunk_;
  std::int64_t position_ = 0;
  bool closed_ = false;
};

}  // namespace belvane
