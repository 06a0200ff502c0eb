#pragma once
// What a write applies to each file: per tag, left alone, written with a text, or removed,
// and the chunk the new header size designates.
#include <array>
#include <string>

#include "vqf/HeaderPtrChoice.h"
#include "vqf/TagTable.h"

namespace belvane {

struct TagEdit {
  bool Change = false;
  std::string Text;  // bytes as written, in the code page
  // With Change: every chunk of the tag is removed and none is written.
  bool Drop = false;
};

struct FileNameEdit {
  bool Change = false;
  bool Keep = false;  // "Permission to save": write a FILE chunk, or drop every one
  std::string Text;
};

// One tag's edit, whatever its kind.
struct TagEditView {
  bool Change = false;
  bool WritesChunk = false;  // with Change: a chunk with `Text` replaces or joins the old ones
  const std::string* Text = nullptr;
};

struct TagEdits {
  TagEdit Title;
  TagEdit Author;
  TagEdit Copyright;
  TagEdit Comment;
  FileNameEdit FileName;
  HeaderPtrChoice HeaderPtr = kPtrDefault;
  // The tags after the window's five, in the table's order; reached through the members below.
  std::array<TagEdit, kExtraTagCount> ExtraTags;

  // The edit of the tag in row `tag` of the tag table.
  TagEditView Of(TagIndex tag) const;
  // Sets the edit of the tag in row `tag` as a whole. With `change`, `keep` writes `text` in
  // place of every chunk of the tag, or in a new one before "DATA", and no `keep` removes them
  // all; for the file name `keep` is "Permission to save".
  void Set(TagIndex tag, bool change, std::string text, bool keep);
  // Writes `text` as Set does with `keep`.
  void Write(TagIndex tag, std::string text);
  // Removes every chunk of the tag.
  void Remove(TagIndex tag);
  // Whether any tag, or the header pointer, is to change.
  bool AnyChange() const;
};

}  // namespace belvane
