#pragma once
// Where each file stands in its folder, for write --expand's %{n}: its position among the
// folder's VQF files as -r takes them, in the window's order, counted from 1. So numbering the
// tracks of a folder in the order a person sees them is one write of the whole folder.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "io/Place.h"

namespace belvane::cli {

class FolderPositions {
 public:
  // The position of the file `file` reaches; nothing for a name the walk would not take there
  // (a hidden one, one without the .vqf ending, a writer's temporary file). Each folder is
  // listed once, through the folder the file was reached in; raises what listing it raises.
  std::optional<std::size_t> Of(const Place& file);

 private:
  std::map<Place, std::unordered_map<std::string, std::size_t>> folders_;
};

}  // namespace belvane::cli
