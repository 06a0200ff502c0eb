#include "cli/EditPreview.h"

#include <optional>

#include "cli/ShowSchema.h"
#include "cli/TextDisplay.h"
#include "io/Paths.h"

namespace belvane::cli {
namespace {

std::string Quoted(std::string_view bytes) { return '"' + ShownWhole(std::string(bytes)) + '"'; }

// What a dry run prints for each key a write may change, in order.
class PreviewTexts {
 public:
  template <class Value>
  void operator()(const ShowKey& key, const Value& value) {
    if (key.Writes()) texts_.push_back(Text(value));
  }

  std::vector<std::string> Take() { return std::move(texts_); }

 private:
  static std::string Text(const TextValue& value) { return Quoted(value.Bytes); }
  static std::string Text(const HeldTextValue& value) { return value.Bytes ? Quoted(*value.Bytes) : "null"; }
  static std::string Text(const FlagValue& value) { return value.Value ? "true" : "false"; }
  // A key a write may change is of one of the kinds above (kShowKeys' checks).
  template <class Value>
  static std::string Text(const Value&) {
    return {};
  }

  std::vector<std::string> texts_;
};

std::vector<std::string> PreviewTextsOf(const HeaderSummary& summary) {
  static const std::string kNoFile;
  static const std::optional<std::string> kNoError;
  PreviewTexts texts;
  VisitFields(ShownFile{kNoFile, true, summary, kNoError}, texts);
  return texts.Take();
}

}  // namespace

std::vector<TagChange> ChangesOf(const HeaderSummary& before, const HeaderSummary& after) {
  std::vector<std::string> was = PreviewTextsOf(before);
  std::vector<std::string> becomes = PreviewTextsOf(after);
  std::vector<TagChange> changes;
  std::size_t at = 0;
  for (const ShowKey& key : kShowKeys) {
    if (!key.Writes()) continue;
    if (was[at] != becomes[at])
      changes.push_back({std::string(key.Name), std::move(was[at]), std::move(becomes[at])});
    ++at;
  }
  return changes;
}

void PrintPreview(Output& out, const std::string& name, const std::vector<TagChange>& changes) {
  std::string text = "would write " + ShownPath(name) + "\n";
  for (const TagChange& change : changes)
    text += "  " + change.Key + ": " + change.Before + " -> " + change.After + "\n";
  out.Write(text);
}

}  // namespace belvane::cli
