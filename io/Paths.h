#pragma once
// Paths as byte strings with '/' between the parts; nothing here touches the disk.
#include <string>
#include <string_view>

namespace belvane {

// `name` in `directory`; an empty directory leaves the name as it was given.
std::string JoinPath(const std::string& directory, const std::string& name);
// What precedes the last '/': "/" for a name in the root, "." when there is no '/'.
std::string DirectoryOf(const std::string& path);
// What follows the last '/'; the root is named "/".
std::string BaseNameOf(const std::string& path);

// A path's bytes as a message shows them: as given, but each control spelled as \xNN of its
// bytes, so a name cannot drive the terminal it is shown on: the C0 controls (below 0x20),
// DEL (0x7F) and the C1 controls (U+0080 to U+009F), whether in UTF-8 ("\xC2\x9B") or as a
// lone byte ("\x9B", which a terminal of eight-bit controls takes for CSI). A backslash is
// written "\\", so a shown name is never ambiguous.
std::string ShownPath(std::string_view bytes);
// Text as a message shows it: each control spelled as ShownPath spells it, a backslash left
// as it is, so that text shown already (a name within a message) stays as it is.
std::string WithControlsSpelled(std::string_view text);

}  // namespace belvane
