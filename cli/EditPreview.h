#pragma once
// What a write would do to one file, worked out by doing it in memory (RewriteImage): whether
// the file's bytes would change at all, and, for the dry runs, what show would then print.
// So a dry run says what the write gives by construction, not by a second set of rules.
#include <string>
#include <vector>

#include "cli/Output.h"
#include "vqf/HeaderSummary.h"

namespace belvane::cli {

// A value as a dry run prints it: null (a key show leaves out), a flag, or a text, kept as
// its bytes in the code page and shown only as it is printed.
struct PreviewValue {
  enum class Kind { Null, False, True, Text };
  Kind Of = Kind::Null;
  std::string Bytes;
};

// One line of a preview: `Key` as show --json names it.
struct TagChange {
  std::string Key;
  PreviewValue Before;
  PreviewValue After;
};

// The keys a write may change whose value show prints differently in `after` than in
// `before`, in the order show prints them. Only the values that differ are copied.
std::vector<TagChange> ChangesOf(const HeaderSummary& before, const HeaderSummary& after);

// "would write NAME", then one indented line per change: `  key: "old" -> "new"`, each text
// shown a slice at a time.
void PrintPreview(Output& out, const std::string& name, const std::vector<TagChange>& changes);

}  // namespace belvane::cli
