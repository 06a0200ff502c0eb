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
std::string Before(const HeaderSummary& summary, TagIndex tag) {
  return PrintsTag(summary, tag) ? Quoted(summary.Text(tag)) : "null";
}

void AddText(std::vector<TagChange>& changes, const HeaderSummary& summary, TagIndex tag,
             const TagEditView& edit) {
  const char* key = kTagTable[tag].Key;
  if (!edit.WritesChunk) {
    if (summary.Holds(tag)) changes.push_back({key, Before(summary, tag), "null"});
  } else if (!PrintsTag(summary, tag) || *edit.Text != summary.Text(tag)) {
    changes.push_back({key, Before(summary, tag), Quoted(*edit.Text)});
  }
}

// The stored name shows as two keys: its text, and whether the chunk is there.
void AddFileName(std::vector<TagChange>& changes, const HeaderSummary& summary, TagIndex tag,
                 const TagEditView& edit) {
  const char* key = kTagTable[tag].Key;
  const std::string& held = summary.Text(tag);
  if (edit.WritesChunk) {
    if (*edit.Text != held) changes.push_back({key, Quoted(held), Quoted(*edit.Text)});
    if (!summary.Holds(tag)) changes.push_back({"has_file_chunk", Flag(false), Flag(true)});
    return;
  }
  if (!summary.Holds(tag)) return;
  if (!held.empty()) changes.push_back({key, Quoted(held), Quoted("")});
  changes.push_back({"has_file_chunk", Flag(true), Flag(false)});
}

}  // namespace

std::string HeaderPtrTarget(HeaderPtrChoice choice) {
  const std::optional<ChunkId> target = ChoiceTarget(choice);
  return target ? ToString(*target) : "";
}

std::vector<TagChange> ChangesOf(const HeaderSummary& summary, const TagEdits& edits) {
  std::vector<TagChange> changes;
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const TagEditView edit = edits.Of(tag);
    if (!edit.Change) continue;
    if (kTagTable[tag].Kind == TagKind::FileName) {
      AddFileName(changes, summary, tag, edit);
    } else {
      AddText(changes, summary, tag, edit);
    }
  }
  const std::string target = HeaderPtrTarget(edits.HeaderPtr);
  if (!target.empty() && target != summary.HeaderPtr)
    changes.push_back({"header_ptr", Quoted(summary.HeaderPtr), Quoted(target)});
  return changes;
}

void PrintPreview(Output& out, const std::string& name, const std::vector<TagChange>& changes) {
  std::string text = "would write " + ShownPath(name) + "\n";
  for (const auto& change : changes)
    text += "  " + change.key + ": " + change.before + " -> " + change.after + "\n";
  out.Write(text);
}

}  // namespace belvane::cli
