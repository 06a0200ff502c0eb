#pragma once
// What the window's menu, its "All tags", "Tags from names" and "Rename from tags" dialogs, its
// progress bar, its drive box without a mount table and its start-up without a display say,
// each written once. "%1" and "%2" are filled in where they are used.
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
// %1: what the item applies to, one of the three below.
inline constexpr const char* kTagsFromNames = "Tags from names\u2026 (%1)";
inline constexpr const char* kRenameFromTags = "Rename from tags\u2026 (%1)";
inline constexpr const char* kAppliesToFile = "\u201c%1\u201d";
inline constexpr const char* kAppliesToFiles = "%1 files";
inline constexpr const char* kAppliesToNone = "no file selected";
inline constexpr const char* kRefreshFolder = "Refresh the folder \u201c%1\u201d";

inline constexpr const char* kAllTagsTitle = "All tags";
inline constexpr const char* kTagColumn = "Tag";
inline constexpr const char* kTextColumn = "Text";
inline constexpr const char* kChangeColumn = "Change";
inline constexpr const char* kRemoveColumn = "Remove";
inline constexpr const char* kDifferent = "(different)";
inline constexpr const char* kWrite = "Write";

// The two dialogs of names and tags. "&" marks a mnemonic.
inline constexpr const char* kTagsFromNamesTitle = "Tags from names (%1)";
inline constexpr const char* kRenameFromTagsTitle = "Rename from tags (%1)";
inline constexpr const char* kReadingPattern = "&Pattern the names are read through:";
inline constexpr const char* kNamingPattern = "&Pattern the new names are made of:";
inline constexpr const char* kDefaultPattern = "%{track} - %{title}";
inline constexpr const char* kFileColumn = "File";
inline constexpr const char* kTagsColumn = "Tags it gets";
inline constexpr const char* kNewNameColumn = "New name";
inline constexpr const char* kMarkColumn = "Note";
inline constexpr const char* kPreviewTable = "Preview";
inline constexpr const char* kPatternFault = "What is wrong with the pattern";
inline constexpr const char* kWriteTags = "Write";
inline constexpr const char* kRename = "Rename";
// One tag a name gives: its key, then its text.
inline constexpr const char* kTagGiven = "%1: %2";
inline constexpr const char* kTagsJoined = "; ";
inline constexpr const char* kMarkUnchanged = "unchanged";
// %1: why, as the companion says it.
inline constexpr const char* kMarkClash = "clash: %1";
inline constexpr const char* kMarkRefused = "refused: %1";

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
