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

// A path's bytes as a message shows them: as given, but each control byte (below 0x20, and
// 0x7F) spelled as \xNN, so a name cannot drive the terminal it is shown on.
std::string ShownPath(std::string_view bytes);

}  // namespace belvane
