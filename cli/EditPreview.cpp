#include "cli/EditPreview.h"

#include <optional>

#include "cli/TextDisplay.h"

namespace belvane::cli {
namespace {

std::string Quoted(const std::string& bytes) { return '"' + ShownWhole(bytes) + '"'; }

const char* Flag(bool value) { return value ? "true" : "false"; }

void AddText(std::vector<TagChange>& changes, const char* key, const TagEdit& edit, const std::string& held) {
  if (edit.Change && edit.Text != held) changes.push_back({key, Quoted(held), Quoted(edit.Text)});
}

void AddFileName(std::vector<TagChange>& changes, const HeaderSummary& summary, const FileNameEdit& edit) {
  if (!edit.Change) return;
  if (edit.Keep) {
    if (edit.Text != summary.FileName)
      changes.push_back({"filename", Quoted(summary.FileName), Quoted(edit.Text)});
    if (!summary.HasFileChunk) changes.push_back({"has_file_chunk", Flag(false), Flag(true)});
    return;
  }
  if (!summary.HasFileChunk) return;
  if (!summary.FileName.empty()) changes.push_back({"filename", Quoted(summary.FileName), Quoted("")});
  changes.push_back({"has_file_chunk", Flag(true), Flag(false)});
}

}  // namespace

std::string HeaderPtrTarget(HeaderPtrChoice choice) {
  const std::optional<ChunkId> target = ChoiceTarget(choice);
  return target ? ToString(*target) : "";
}

std::vector<TagChange> ChangesOf(const HeaderSummary& summary, const TagEdits& edits) {
  std::vector<TagChange> changes;
  AddText(changes, "title", edits.Title, summary.Title);
  AddText(changes, "author", edits.Author, summary.Author);
  AddText(changes, "copyright", edits.Copyright, summary.Copyright);
  AddText(changes, "comment", edits.Comment, summary.Comment);
  AddFileName(changes, summary, edits.FileName);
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
