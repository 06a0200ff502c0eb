#pragma once
// write --expand: each tag option's TEXT read as a template (vqf/Template.h) over show's keys
// and n, the file's position in its folder (cli/FolderPositions.h), and filled for each file
// from its values as they are before the write, so one tag is made of others, of the name or
// of the position: --track=%{n:02}, --title='%{title:title}'.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/ShowSchema.h"
#include "vqf/TagEdits.h"
#include "vqf/Template.h"

namespace belvane::cli {

// The key of a file's position in its folder.
inline constexpr std::string_view kPositionKey = "n";

class Expansion {
 public:
  // Reads the template of the tag `tag`; raises TemplateError for one the language refuses.
  void Add(TagIndex tag, const std::string& text);
  bool Any() const { return !tags_.empty(); }
  // Whether a template asks for %{n}.
  bool NeedsPosition() const;
  // Writes each tag's template, filled from `file` and its `position`, into `edits`; nothing,
  // or why not for a text the code page cannot hold ("--title: the text has ...").
  std::optional<std::string> Fill(const ShownFile& file, std::optional<std::size_t> position,
                                  TagEdits& edits);

 private:
  std::vector<std::pair<TagIndex, Template>> tags_;
};

}  // namespace belvane::cli
