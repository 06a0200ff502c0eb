#pragma once
// Writing a new version of one file's header, tags changed, into a fresh file.
#include <functional>

#include "io/File.h"
#include "vqf/TagEdits.h"

namespace belvane {

// Receives the percentage of the stream copy before each block; may exceed 100.
using ProgressSink = std::function<void(int)>;

// `source` open at position 0 and only read; `temp` newly created and empty. Both stay open.
void RewriteHeader(File& source, File& temp, const TagEdits& edits, const ProgressSink& progress);

}  // namespace belvane
