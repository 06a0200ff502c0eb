#pragma once
// What the window's menu, its "All tags" dialog, its progress bar, its drive box without a
// mount table and its start-up without a display say, each written once. "%1" and "%2" are
// filled in where they are used.
namespace belvane::ui::texts {

inline constexpr const char* kUndoNothing = "Undo last Write (nothing to undo)";
inline constexpr const char* kUndoFile = "Undo last Write (\u201c%1\u201d)";
inline constexpr const char* kUndoFiles = "Undo last Write (%1 files)";
// Some headers were too large to keep.
inline constexpr const char* kUndoSomeFiles = "Undo last Write (%1 of the %2 files written)";
inline constexpr const char* kUndoNotKept =
    "%1 of the files the last Write replaced are left as they are: their headers were too large "
    "to keep for an undo.";
inline constexpr const char* kAllTagsOfFile = "All tags of \u201c%1\u201d\u2026";
inline constexpr const char* kAllTagsOfFiles = "All tags of the %1 selected files\u2026";
inline constexpr const char* kAllTagsOfNone = "All tags\u2026 (no file selected)";
inline constexpr const char* kRefreshFolder = "Refresh the folder \u201c%1\u201d";

inline constexpr const char* kAllTagsTitle = "All tags";
inline constexpr const char* kTagColumn = "Tag";
inline constexpr const char* kTextColumn = "Text";
inline constexpr const char* kChangeColumn = "Change";
inline constexpr const char* kRemoveColumn = "Remove";
inline constexpr const char* kDifferent = "(different)";
inline constexpr const char* kWrite = "Write";

inline constexpr const char* kFileOfFiles = "file %1 of %2";
// %3: "process 4242 of user alice".
inline constexpr const char* kWaitingForHolder =
    "file %1 of %2, waiting for %3 to finish writing in this folder";
inline constexpr const char* kWaitingForWriter =
    "file %1 of %2, waiting for another writer to finish in this folder";

inline constexpr const char* kMountsNotFollowed =
    "belvane: cannot read the mount table (%1); the drive box does not follow the mounts.\n";

inline constexpr const char* kNoDisplay =
    "belvane: the window needs a display, and none is given (%1).\n"
    "belvane-cli shows and writes the same tags without one: see 'belvane-cli --help'.\n";

}  // namespace belvane::ui::texts
