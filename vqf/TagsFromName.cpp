/*
 * Reads a file's name through a pattern and records each text found as a tag write; a returned
 * string is the reason for a refusal, nullopt means success.
 */
#include "vqf/TagsFromName.h"

#include "vqf/GivenText.h"
#include "vqf/Mask.h"

namespace belvane {

std::optional<std::string> AddTagsFromName(const NamePattern& pattern, const std::string& patternText,
                                           const std::string& path, TagEdits& edits) {
  const auto texts = pattern.Read(StemOf(path));
  if (!texts) return messages::kNameDoesNotMatch + patternText;
  // Tags are written one by one, so a refusal leaves the earlier ones in `edits`.
  for (const auto& [tag, text] : *texts) {
    std::string refusal;
    const std::optional<std::string> stored = StoredText(tag, text, refusal);
    if (!stored) return std::string("%{") + kTagTable[tag].Key + "}: " + refusal;
    edits.Write(tag, *stored);
  }
  return std::nullopt;
}

}  // namespace belvane
