#pragma once
// Giving a file the header it had before a batch replaced it, its stream as it stands: the
// undo of a write. Only a file still exactly what the batch left gets it, as checked in the
// writer's turn on the descriptor then copied from.
#include <cstdint>
#include <string>

#include "io/File.h"
#include "vqf/Batch.h"
#include "vqf/StreamCopy.h"

namespace belvane {

namespace messages {
inline constexpr const char* kChangedSinceWrite = "File changed since the last Write; not undone";
}  // namespace messages

// The first `count` bytes of `file`.
std::string LeadingBytes(File& file, std::int64_t count);

// Whether `source`, opened with the status `opened`, is still the file the batch left as
// `left` says: the same identity, size and modification time, and its new header. `left`'s
// headers must have been kept.
bool StillAsLeft(File& source, const FileStatus& opened, const ReplacedFile& left);

// Writes `left`'s old header into `temp`, then every byte of `source` after its new header,
// copied as a rewrite copies its stream.
void RestoreHeader(File& source, File& temp, const ReplacedFile& left, const ProgressSink& progress);

}  // namespace belvane
