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
  void Sync() override;
  void Close() override;
  FileStatus Status() override;
  void CopyOwnerAndPermissions(const FileStatus& like) override;
  // Memory has no locks, truncation or extended attributes to offer.
  bool LockExclusive() override { Unsupported(); }
  void Truncate() override { Unsupported(); }
  std::optional<std::vector<std::string>> AttributeNames() override { Unsupported(); }
  std::optional<std::string> Attribute(const std::string&) override { Unsupported(); }
  void SetAttribute(const std::string&, const std::string&) override { Unsupported(); }
  void RemoveAttribute(const std::string&) override { Unsupported(); }

  const std::string& Bytes() const { return bytes_; }
  bool Closed() const { return closed_; }

 private:
  void RequireOpen() const;
  [[noreturn]] static void Unsupported();

  std::string bytes_;
  std::size_t maxChunk_;
  std::int64_t position_ = 0;
  bool closed_ = false;
  FileStatus status_;
};

}  // namespace belvane
