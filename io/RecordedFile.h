#pragma once
// A file being written, with a record of everything written to it (FileImage): the bytes
// written, and for what was copied from the source, where it lies there. Reads are answered
// from the record, so a writer that reads back what it wrote (the rewrite's header-size
// search) sees its own bytes whatever the disk does; ReadsBackAsWritten then asks the disk.
#include <cstddef>
#include <cstdint>
#include <span>

#include "io/File.h"
#include "io/FileImage.h"

namespace belvane {

class RecordedFile final : public File {
 public:
  // `target` is written, at the same positions as the record; `source` is the file copied
  // from. Both must outlive this and stay open.
  RecordedFile(File& target, File& source);

  void Seek(std::int64_t position) override;
  std::int64_t Position() override { return record_.Position(); }
  std::int64_t Size() override { return record_.Size(); }
  void WriteExact(const void* buffer, std::size_t count) override;
  std::size_t ReadSome(void* buffer, std::size_t count) override { return record_.ReadSome(buffer, count); }
  // From the source, at the end, the target copies (inside the kernel where it can) and the
  // record notes the range.
  std::size_t CopyFrom(File& from, std::size_t count, std::span<char> buffer) override;
  // The target is its owner's to close.
  void Close() override {}

  // Whether the target, read from its disk, holds exactly what was written to it.
  bool ReadsBackAsWritten() { return record_.MatchedBy(target_); }

 private:
  File& target_;
  File& source_;
  FileImage record_;
};

}  // namespace belvane
