#include "vqf/TagEdits.h"

#include <type_traits>

namespace belvane {
namespace {

// The window's text tags, by their rows; the file name, row 4, has an edit of its own kind.
constexpr std::array<TagEdit TagEdits::*, kWindowTagCount - 1> kWindowTexts{
    &TagEdits::Title, &TagEdits::Author, &TagEdits::Copyright, &TagEdits::Comment};
static_assert(kFileNameTag == kWindowTexts.size(), "the file name is the last of the window's tags");

// The edit of a tag whose edit is a TagEdit; null for the file name. `Edits` is
// TagEdits, const or not.
template <class Edits>
auto* TextEdit(Edits& edits, TagIndex tag) {
  using Edit = std::conditional_t<std::is_const_v<Edits>, const TagEdit, TagEdit>;
  if (tag == kFileNameTag) return static_cast<Edit*>(nullptr);
  if (ShownInWindow(tag)) return &(edits.*kWindowTexts[tag]);
  return &edits.ExtraTags[tag - kWindowTagCount];
}

}  // namespace

TagEditView TagEdits::Of(TagIndex tag) const {
  if (const TagEdit* edit = TextEdit(*this, tag)) return {edit->Change, !edit->Drop, &edit->Text};
  return {FileName.Change, FileName.Keep, &FileName.Text};
}

void TagEdits::Set(TagIndex tag, bool change, std::string text, bool keep) {
  if (TagEdit* edit = TextEdit(*this, tag)) {
    *edit = {change, std::move(text), !keep};
  } else {
    FileName = {change, keep, std::move(text)};
  }
}

void TagEdits::Write(TagIndex tag, std::string text) { Set(tag, true, std::move(text), true); }

void TagEdits::Remove(TagIndex tag) { Set(tag, true, {}, false); }

bool TagEdits::AnyChange() const {
  for (TagIndex tag = 0; tag < kTagCount; ++tag)
    if (Of(tag).Change) return true;
  return HeaderPtr != kPtrDefault;
}

}  // namespace belvane
