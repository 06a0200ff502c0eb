#pragma once
// What a rewrite would make of a file, held without copying the file (FileImage): a dry run
// inspects exactly the file a write would leave, and a write tells a file it would leave as
// it is, for the cost of the header alone.
#include "io/File.h"
#include "io/FileImage.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagEdits.h"

namespace belvane {

// A rewrite into memory: the image of its source.
using RewriteImage = FileImage;

// Rewrites `source` (open, at any position, only read) with `edits` into memory and says
// whether the new version would differ from the file by a single byte. With `after`, the new
// version is inspected into it, as an inspection of the written file would read it; where
// that inspection stops with an error, `after` holds what it read before, since the write
// goes on all the same. Raises what the rewrite raises.
bool WouldChange(File& source, const TagEdits& edits, HeaderSummary* after = nullptr);

}  // namespace belvane
