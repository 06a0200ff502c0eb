/*
 * Checks that a replaced file is still as it was left, and writes it anew with its old header
 * before the unchanged rest.
 */
#include "vqf/HeaderRestore.h"

#include <vector>

namespace belvane {

std::string LeadingBytes(File& file, std::int64_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  file.Seek(0);
  file.ReadExact(bytes.data(), bytes.size());
  return bytes;
}

// The cheap looks first: a file of another size is never read.
bool StillAsLeft(File& source, const FileStatus& opened, const ReplacedFile& left) {
  if (opened.Identity != left.Identity || opened.Size != left.Size || opened.Modified != left.Modified)
    return false;
  // The size test comes first so that LeadingBytes, which needs all its bytes, is not asked for
  // more than the file has.
  const auto headerSize = static_cast<std::int64_t>(left.NewHeader.size());
  return headerSize <= opened.Size && LeadingBytes(source, headerSize) == left.NewHeader;
}

void RestoreHeader(File& source, File& temp, const ReplacedFile& left, const ProgressSink& progress) {
  temp.WriteExact(left.OldHeader.data(), left.OldHeader.size());
  // Skips the new header's length, not the old one's, since that is where the rest begins in
  // `source`.
  source.Seek(static_cast<std::int64_t>(left.NewHeader.size()));
  std::vector<char> buffer(kCopyBlockSize);
  CopyStream(source, temp, buffer, progress);
}

}  // namespace belvane
