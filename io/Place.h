#pragma once
// Where an entry is: a path, looked up as the system looks one up (from the working folder,
// symbolic links on the way followed), or a name in a folder held open (io/Folder.h),
// reached through that folder alone, so that a folder swapped for a link meanwhile cannot
// redirect it. What a walk hands out is of the second kind; what the user names, of the
// first.
#include <string>
#include <tuple>
#include <utility>

#include "io/Folder.h"

namespace belvane {

namespace messages {
// An entry of an open folder is never opened through a link of its own name.
inline constexpr const char* kLinkNotFollowed = "Symbolic link not followed";
}  // namespace messages

struct Place {
  // Implicit, so every path the program is given serves as one.
  Place(std::string path) : Name(std::move(path)) {}
  Place(const char* path) : Name(path) {}
  Place(FolderPtr folder, std::string name) : In(std::move(folder)), Name(std::move(name)) {}

  // The open folder; none for a path.
  FolderPtr In;
  // A bare name in the folder (empty: the folder itself), or the path.
  std::string Name;

  // As messages and notices name it.
  std::string Shown() const;

  auto Key() const { return std::make_tuple(In != nullptr, In ? In->Identity() : FileIdentity{}, Name); }
  bool operator==(const Place& other) const { return Key() == other.Key(); }
  bool operator<(const Place& other) const { return Key() < other.Key(); }
};

// The entry `name` (a bare name) of the folder `folder`.
Place EntryIn(const Place& folder, const std::string& name);
// The folder that holds `entry`.
Place FolderOf(const Place& entry);
// The name of `entry` in its folder.
std::string NameOf(const Place& entry);

}  // namespace belvane
