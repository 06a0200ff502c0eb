#pragma once
// write --tags-from=FILE [--keys=LIST]: the tags of one VQF file copied into each file
// written, their bytes as they stand there. By default every tag but the stored file name,
// which names the file it was stored in; the stored name and the header pointer are copied
// when named. A tag the source does not hold is not copied: the file keeps its own.
#include <optional>
#include <string>
#include <vector>

#include "vqf/HeaderSummary.h"
#include "vqf/TagEdits.h"

namespace belvane::cli {

struct CopiedKeys {
  std::vector<TagIndex> Tags;
  bool HeaderPtr = false;
};

// The keys of `list` (cli/KeyList.h), or the default ones without a list; nothing, with
// `refusal` saying why, for a key that is not copied.
std::optional<CopiedKeys> ReadCopiedKeys(const std::optional<std::string>& list, std::string& refusal);

// Writes into `edits` each tag of `keys` that `source` holds (an empty one too), and chooses
// the chunk its header size points at; nothing, or why not, when that is a chunk no choice of
// --header-ptr designates.
std::optional<std::string> CopyTags(const HeaderSummary& source, const CopiedKeys& keys, TagEdits& edits);

}  // namespace belvane::cli
