/*
 * Checks the tag table while compiling, so that a duplicate or misplaced row stops the build, and
 * looks up rows by key.
 */
#include "vqf/TagTable.h"

#include <vector>

#include "vqf/JoinedList.h"

namespace belvane {
namespace {

// Each pair of rows is compared once. A key is wrapped in a string_view so that its characters are
// compared, not the addresses of two literals.
constexpr bool EveryIdAndKeyOnce() {
  for (TagIndex a = 0; a < kTagCount; ++a)
    for (TagIndex b = a + 1; b < kTagCount; ++b)
      if (kTagTable[a].Id == kTagTable[b].Id || std::string_view(kTagTable[a].Key) == kTagTable[b].Key)
        return false;
  return true;
}

constexpr bool OneFileName() {
  int count = 0;
  for (const TagRow& row : kTagTable) count += row.Kind == TagKind::FileName ? 1 : 0;
  return count == 1;
}

// The window's fields, the summary's and the edits' named members follow these rows.
constexpr bool WindowTagsFirst() {
  const ChunkId ids[] = {kNameId, kAuthId, kCopyrightId, kCommentId, kFileId};
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const bool shown = kTagTable[tag].Control != nullptr && kTagTable[tag].ChangeBox != nullptr;
    if (shown != ShownInWindow(tag)) return false;
    // `ids` has five entries; ShownInWindow is tested first, which keeps `tag` below five where it
    // is the index.
    if (ShownInWindow(tag) && kTagTable[tag].Id != ids[tag]) return false;
  }
  return true;
}

static_assert(EveryIdAndKeyOnce(), "each tag has its own chunk ID and key");
static_assert(OneFileName(), "one row is the stored file name");
static_assert(WindowTagsFirst(), "the window's five tags come first, in their order");

}  // namespace

std::optional<TagIndex> TagIndexNamed(std::string_view key) {
  // The match is exact, case included: `author` gives row 1, `Author` nothing.
  for (TagIndex tag = 0; tag < kTagCount; ++tag)
    if (key == kTagTable[tag].Key) return tag;
  return std::nullopt;
}

std::string TagKeyList() {
  std::vector<const char*> keys;
  for (const TagRow& row : kTagTable) keys.push_back(row.Key);
  return JoinedList(keys);
}

}  // namespace belvane
