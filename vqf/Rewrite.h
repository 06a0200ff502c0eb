#pragma once
// Writing a new version of one file's header, tags changed, into a fresh file.
#include <cstdint>

#include "io/File.h"
#include "vqf/StreamCopy.h"
#include "vqf/TagEdits.h"

namespace belvane {

namespace messages {
// A chunk's length is a signed 32-bit number, and so is the header size.
inline constexpr const char* kTagTooLong = "A tag is longer than a chunk can hold";
inline constexpr const char* kHeaderTooLong = "The new header is longer than its header size can tell";
}  // namespace messages

// Where each version's stream begins: everything before it is its header.
struct RewrittenHeader {
  std::int64_t OldStreamStart = 0;
  std::int64_t NewStreamStart = 0;
};

// `source` open at position 0 and only read; `temp` newly created and empty. Both stay open.
// The stream is copied up to the size the source had when the copy began, and only whole:
// a source that ends sooner raises "File changed or could not be read whole while it was
// written". A text too long for its chunk's length field raises before anything is written,
// and a new header too long for the header size before the header size is written.
RewrittenHeader RewriteHeader(File& source, File& temp, const TagEdits& edits, const ProgressSink& progress);

}  // namespace belvane
