#include "cli/EditPreview.h"

#include <optional>

#include "cli/ShownTags.h"
#include "cli/TextDisplay.h"
#include "vqf/TagTable.h"

namespace belvane::cli {
namespace {

std::string Quoted(const std::string& bytes) { return '"' + ShownWhole(bytes) + '"'; }

const char* Flag(bool value) { return value ? "true" : "false"; }

// What show prints for the tag, "null" for a key it leaves out.
std::string Shown(const HeaderSummary& summary, TagIndex tag) {
  return PrintsTag(summary, tag) ? Quoted(summary.Text(tag)) : "null";
}

void Compare(std::vector<TagChange>& changes, const char* key, std::string before, std::string after) {
  if (before != after) changes.push_back({key, std::move(before), std::move(after)});
}

}  // namespace

std::string HeaderPtrTarget(HeaderPtrChoice choice) {
  const std::optional<ChunkId> target = ChoiceTarget(choice);
  return target ? ToString(*target) : "";
}

std::vector<TagChange> ChangesOf(const HeaderSummary& before, const HeaderSummary& after) {
  std::vector<TagChange> changes;
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const char* key = kTagTable[tag].Key;
    Compare(changes, key, Shown(before, tag), Shown(after, tag));
    if (kTagTable[tag].Kind == TagKind::FileName)
      Compare(changes, "has_file_chunk", Flag(before.Holds(tag)), Flag(after.Holds(tag)));
  }
  Compare(changes, "header_ptr", Quoted(before.HeaderPtr), Quoted(after.HeaderPtr));
  return changes;
}

void PrintPreview(Output& out, const std::string& name, const std::vector<TagChange>& changes) {
  std::string text = "would write " + ShownPath(name) + "\n";
  for (const auto& change : changes)
    text += "  " + change.key + ": " + change.before + " -> " + change.after + "\n";
  out.Write(text);
}

}  // namespace belvane::cli
