#pragma once
// What a write would change in one file, key by key, as `--dry-run` prints it.
#include <string>
#include <vector>

#include "cli/Output.h"
#include "vqf/HeaderSummary.h"
#include "vqf/Rewrite.h"

namespace belvane::cli {

// One line of a preview: `key` as show --json names it; the values as printed.
struct TagChange {
  std::string key;
  std::string before;
  std::string after;
};

// The chunk ID a header pointer choice designates ("(c) " with its space); empty for default.
std::string HeaderPtrTarget(HeaderPtrChoice choice);

// The keys whose shown value `edits` would change in a file that holds `summary`, "null"
// standing for a key show leaves out. A tag written with the text it already holds is no
// change, nor is removing a tag the file lacks. A header pointer choice is compared with what
// the file designates now.
std::vector<TagChange> ChangesOf(const HeaderSummary& summary, const TagEdits& edits);

// "would write NAME", then one indented line per change: `  key: "old" -> "new"`.
void PrintPreview(Output& out, const std::string& name, const std::vector<TagChange>& changes);

}  // namespace belvane::cli
