#pragma once
// Every tag Belvane reads and writes, one row each. The inspection, the rewrite, the
// companion's options, keys and lines, and the window all loop over this table, so a tag is
// added by adding its row.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vqf/Layout.h"

namespace belvane {

enum class TagKind {
  Text,
  // Lines separated by CR LF: any line break given is stored as CR LF.
  Comment,
  // The stored file name: its chunk's presence is "Permission to save".
  FileName,
};

struct TagRow {
  ChunkId Id;
  const char* Key;    // in show --json and apply, and write's option --KEY
  const char* Label;  // what show prints before the text
  const char* Noun;   // how a message or an option's help names the tag
  TagKind Kind;
  // The window's field and its "Change" box, for the tags the window shows; null for the rest.
  const char* Control;
  const char* ChangeBox;
};

// The order of the rows is the order in which missing tags are inserted before "DATA". The
// window's five come first, in the order the window and its write have always visited them.
inline constexpr std::array<TagRow, 19> kTagTable{{
    {kNameId, "title", "Title:", "title", TagKind::Text, "Edit_Title", "CheckBox_Title"},
    {kAuthId, "author", "Author:", "author", TagKind::Text, "Edit_Author", "CheckBox_Author"},
    {kCopyrightId, "copyright", "Copyright:", "copyright", TagKind::Text, "Edit_Copyright",
     "CheckBox_Copyright"},
    {kCommentId, "comment", "Comment:", "comment", TagKind::Comment, "Memo_Comment", "CheckBox_Comment"},
    {kFileId, "filename", "Filename:", "file name", TagKind::FileName, "Edit_File", "CheckBox_File"},
    {MakeChunkId("ALBM"), "album", "Album:", "album", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("TRCK"), "track", "Track:", "track", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("GENR"), "genre", "Genre:", "genre", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("ARNG"), "arranger", "Arranger:", "arranger", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("BAND"), "band", "Band:", "band", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("CDCT"), "conductor", "Conductor:", "conductor", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("LABL"), "publisher", "Publisher:", "publisher", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("MUSC"), "composer", "Composer:", "composer", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("NOTE"), "note", "Note:", "note", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("PROD"), "producer", "Producer:", "producer", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("PRSN"), "personnel", "Personnel:", "personnel", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("REMX"), "remixer", "Remixer:", "remixer", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("SING"), "singer", "Singer:", "singer", TagKind::Text, nullptr, nullptr},
    {MakeChunkId("WORD"), "words", "Words:", "words", TagKind::Text, nullptr, nullptr},
}};

// A tag by its row in kTagTable.
using TagIndex = std::size_t;

inline constexpr std::size_t kTagCount = kTagTable.size();
// The tags the window shows, first in the table; the others follow them.
inline constexpr std::size_t kWindowTagCount = 5;
inline constexpr std::size_t kExtraTagCount = kTagCount - kWindowTagCount;

constexpr bool ShownInWindow(TagIndex tag) { return tag < kWindowTagCount; }

constexpr std::optional<TagIndex> TagIndexOf(const ChunkId& id) {
  for (TagIndex tag = 0; tag < kTagCount; ++tag)
    if (kTagTable[tag].Id == id) return tag;
  return std::nullopt;
}

// A chunk whose payload is a tag's text.
constexpr bool IsTagId(const ChunkId& id) { return TagIndexOf(id).has_value(); }

// The row whose key is `key`; nothing when no tag has it.
std::optional<TagIndex> TagIndexNamed(std::string_view key);
// Every tag's key, as a message lists them: "title, author, ...".
std::string TagKeyList();

namespace detail {
constexpr TagIndex FirstOfKind(TagKind kind) {
  for (TagIndex tag = 0; tag < kTagCount; ++tag)
    if (kTagTable[tag].Kind == kind) return tag;
  return kTagCount;
}
}  // namespace detail

// The stored file name's row: the one tag of its kind.
inline constexpr TagIndex kFileNameTag = detail::FirstOfKind(TagKind::FileName);

}  // namespace belvane
