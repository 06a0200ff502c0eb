/*
 * Turns a list of key names into the tags to copy, then copies those from one file's summary into
 * a set of edits. ReadCopiedKeys comes first, and CopyTags follows its result. An empty result
 * means opposite things in the two: a refusal from the first, success from the second.
 */
#include "cli/TagsFrom.h"

#include "cli/KeyList.h"
#include "cli/ShowSchema.h"
#include "cli/TextDisplay.h"
#include "io/Paths.h"
#include "vqf/HeaderPtrChoice.h"

namespace belvane::cli {
namespace {

constexpr const char* kNotCopied = " is not a key --tags-from copies; the keys are ";
constexpr const char* kNoChoice =
    "the header pointer of --tags-from's file is no chunk --header-ptr chooses: ";

std::string_view HeaderPtrKey() { return KeyOfUse(ApplyUse::WritesHeaderPtr).Name; }

std::string CopiedKeyList() { return TagKeyList() + ", " + std::string(HeaderPtrKey()); }

}  // namespace

std::optional<CopiedKeys> ReadCopiedKeys(const std::optional<std::string>& list, std::string& refusal) {
  CopiedKeys keys;
  // Only a missing list gives the defaults, which leave HeaderPtr false.
  if (!list) {
    for (TagIndex tag = 0; tag < kTagCount; ++tag)
      if (tag != kFileNameTag) keys.Tags.push_back(tag);
    return keys;
  }
  for (const std::string& name : KeyNames(*list)) {
    if (const std::optional<TagIndex> tag = TagIndexNamed(name)) {
      keys.Tags.push_back(*tag);
    } else if (name == HeaderPtrKey()) {
      keys.HeaderPtr = true;
    } else {
      refusal = "\"" + ShownPath(name) + "\"" + kNotCopied + CopiedKeyList();
      return std::nullopt;
    }
  }
  return keys;
}

std::optional<std::string> CopyTags(const HeaderSummary& source, const CopiedKeys& keys, TagEdits& edits) {
  for (const TagIndex tag : keys.Tags)
    if (source.Holds(tag)) edits.Write(tag, source.Text(tag));
  if (!keys.HeaderPtr) return std::nullopt;
  // The tags are already in `edits` by now, so a caller that gets a refusal must drop the
  // half-filled edits.
  const std::optional<HeaderPtrChoice> choice = ChoiceDesignating(source.HeaderPtr);
  if (!choice) return kNoChoice + ShownWhole(source.HeaderPtr);
  edits.HeaderPtr = *choice;
  return std::nullopt;
}

}  // namespace belvane::cli
