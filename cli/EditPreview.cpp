/*
 * Finds which writable keys differ between two header summaries and prints each difference. Both
 * summaries go through the same collector, which keeps one view for each writable key in show's
 * order, so the two lists are compared index by index. The views borrow their bytes from the
 * summaries, which must outlive the comparison; the changes returned own their texts.
 */
#include "cli/EditPreview.h"

#include <optional>
#include <string_view>

#include "cli/ShowSchema.h"
#include "cli/TextDisplay.h"
#include "io/Paths.h"

namespace belvane::cli {
namespace {

// A value as it stands in its summary.
struct ValueView {
  // A view left as it starts stands for a key without a value.
  PreviewValue::Kind Of = PreviewValue::Kind::Null;
  std::string_view Bytes;

  bool operator==(const ValueView& other) const {
    // The kinds must agree first, so null and an empty text differ. Texts count as equal when they
    // are shown alike, even if their bytes are not the same.
    return Of == other.Of && (Of != PreviewValue::Kind::Text || ShownAlike(Bytes, other.Bytes));
  }
  PreviewValue Copied() const { return {Of, std::string(Bytes)}; }
};

// The values of each key a write may change, in order.
class PreviewValues {
 public:
  template <class Value>
  void operator()(const ShowKey& key, const Value& value) {
    // ChangesOf skips keys by this same test; if the two tests parted, its index would pair a key
    // with another key's value.
    if (key.Writes()) values_.push_back(View(value));
  }

  // Moves the list out, so it is called once, after the visit.
  std::vector<ValueView> Take() { return std::move(values_); }

 private:
  static ValueView View(const TextValue& value) { return {PreviewValue::Kind::Text, value.Bytes}; }
  static ValueView View(const HeldTextValue& value) {
    return value.Bytes ? ValueView{PreviewValue::Kind::Text, *value.Bytes} : ValueView{};
  }
  static ValueView View(const FlagValue& value) {
    return {value.Value ? PreviewValue::Kind::True : PreviewValue::Kind::False, {}};
  }
  // A key a write may change is of one of the kinds above (kShowKeys' checks).
  template <class Value>
  static ValueView View(const Value&) {
    // Writes() is asked only at run time, so View must compile for every type of value the visit
    // passes, those of keys no write changes included.
    return {};
  }

  std::vector<ValueView> values_;
};

std::vector<ValueView> PreviewValuesOf(const HeaderSummary& summary) {
  // Both summaries are visited with the same name and error, so only what the summaries hold can
  // make a difference.
  static const std::string kNoFile;
  static const std::optional<std::string> kNoError;
  PreviewValues values;
  VisitFields(ShownFile{kNoFile, true, summary, kNoError}, values);
  return values.Take();
}

void PrintValue(Output& out, const PreviewValue& value) {
  switch (value.Of) {
    case PreviewValue::Kind::Null:
      return out.Write("null");
    case PreviewValue::Kind::False:
      return out.Write("false");
    case PreviewValue::Kind::True:
      return out.Write("true");
    case PreviewValue::Kind::Text:
      // The quotes tell an empty text from null, and the text `true` from a flag.
      out.Write("\"");
      WriteShown(out, value.Bytes);
      return out.Write("\"");
  }
}

}  // namespace

std::vector<TagChange> ChangesOf(const HeaderSummary& before, const HeaderSummary& after) {
  const std::vector<ValueView> was = PreviewValuesOf(before);
  const std::vector<ValueView> becomes = PreviewValuesOf(after);
  std::vector<TagChange> changes;
  // Counts writable keys only: if the first key is not writable and the next two are, those two
  // are at 0 and 1. It moves on for unchanged keys too.
  std::size_t at = 0;
  for (const ShowKey& key : kShowKeys) {
    if (!key.Writes()) continue;
    if (!(was[at] == becomes[at]))
      changes.push_back({std::string(key.Name), was[at].Copied(), becomes[at].Copied()});
    ++at;
  }
  return changes;
}

void PrintPreview(Output& out, const std::string& name, const std::vector<TagChange>& changes) {
  out.Write("would write " + ShownPath(name) + "\n");
  for (const TagChange& change : changes) {
    out.Write("  " + change.Key + ": ");
    PrintValue(out, change.Before);
    out.Write(" -> ");
    PrintValue(out, change.After);
    out.Write("\n");
  }
}

}  // namespace belvane::cli
