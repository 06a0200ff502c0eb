#include "cli/ApplyPlan.h"

#include <array>

#include "cli/EditPreview.h"
#include "cli/ShownTags.h"
#include "cli/TextDisplay.h"
#include "vqf/LineBreaks.h"
#include "vqf/TagTable.h"

namespace belvane::cli {
namespace {

bool Differs(const std::optional<std::string>& wanted, const std::string& held) {
  return wanted && *wanted != held;
}

// A choice is named by its entry or by its ID, as show prints the ID the file holds ("(c) ").
HeaderPtrChoice HeaderPtrChoiceOf(const std::string& text) {
  for (const auto& entry : kHeaderPtrEntries)
    if (entry.target && (text == entry.text || text == ToString(*entry.target))) return entry.choice;
  return kPtrDefault;
}

// "COMM, NAME, AUTH, (c), COMT, DATA".
std::string ChoiceList() {
  std::string list;
  for (const auto& entry : kHeaderPtrEntries)
    if (entry.target) list += (list.empty() ? "" : ", ") + std::string(entry.text);
  return list;
}

class Planner {
 public:
  Planner(const ApplyObject& object, const HeaderSummary& inspected) : object_(object), held_(inspected) {}

  void MapTags(TagEdits& edits) {
    for (TagIndex tag = 0; tag < kTagCount; ++tag) {
      const std::optional<TagValue>& wanted = object_.tags[tag];
      if (kTagTable[tag].Kind == TagKind::FileName) {
        MapFileName(tag, edits);
      } else if (wanted && !*wanted) {
        if (held_.Holds(tag)) edits.Remove(tag);
      } else if (wanted) {
        MapText(tag, **wanted, edits);
      }
    }
    MapHeaderPtr(edits.HeaderPtr);
  }

  // The keys Belvane cannot change that hold another value than the file's.
  std::vector<std::string> ReadOnlyDifferences(const std::optional<std::string>& readError) const {
    std::vector<std::string> keys;
    if (Differs(object_.channels, held_.Channels)) keys.push_back("channels");
    if (Differs(object_.kbpsPerChannel, held_.KbpsPerChannel)) keys.push_back("kbps_per_channel");
    if (Differs(object_.sampleRate, held_.SampleRate)) keys.push_back("sample_rate");
    if (object_.chunks && *object_.chunks != held_.Chunks) keys.push_back("chunks");
    if (object_.error && *object_.error != readError) keys.push_back("error");
    return keys;
  }

  const std::vector<std::string>& Problems() const { return found_; }

 private:
  // A text equal to what show prints is no change. A comment is compared in bytes first, so
  // one show printed with bare LF is no change; only one that differs is written, with CR LF
  // as every comment is stored.
  void MapText(TagIndex tag, const std::string& wanted, TagEdits& edits) const {
    const bool shown = PrintsTag(held_, tag);
    const std::string& held = held_.Text(tag);
    if (shown && wanted == held) return;
    if (kTagTable[tag].Kind != TagKind::Comment) return edits.Write(tag, wanted);
    std::string stored = WithLineBreaks(wanted, "\r\n");
    if (!shown || stored != held) edits.Write(tag, std::move(stored));
  }

  // The stored name and has_file_chunk together: a name that differs is written with its
  // chunk, has_file_chunk false or a null name removes every chunk, and has_file_chunk true
  // alone adds an empty one where there is none.
  void MapFileName(TagIndex tag, TagEdits& edits) {
    const std::optional<TagValue>& wanted = object_.tags[tag];
    const bool removed = wanted && !*wanted;
    const bool renamed = wanted && *wanted && **wanted != held_.Text(tag);
    if (removed && object_.hasFileChunk == true) {
      Problem(kTagTable[tag].Key, "null removes the stored name, but has_file_chunk true keeps it");
    } else if (object_.hasFileChunk == false || removed) {
      if (renamed)
        Problem(kTagTable[tag].Key, "differs from the stored name, but has_file_chunk false drops it");
      else if (held_.Holds(tag))
        edits.Remove(tag);
    } else if (renamed) {
      edits.Write(tag, **wanted);
    } else if (object_.hasFileChunk == true && !held_.Holds(tag)) {
      // A FILE chunk is asked for without a name: it gets the one on show, which is empty.
      edits.Write(tag, held_.Text(tag));
    }
  }

  void MapHeaderPtr(HeaderPtrChoice& choice) {
    if (!Differs(object_.headerPtr, held_.HeaderPtr)) return;
    const HeaderPtrChoice chosen = HeaderPtrChoiceOf(*object_.headerPtr);
    if (chosen == kPtrDefault) {
      // Built from a string first: g++ 12 at -O3 misreads `"\"" + std::string` as overlapping.
      std::string quoted = "\"";
      quoted += ShownWhole(*object_.headerPtr);
      Problem("header_ptr", quoted + "\" is not one of " + ChoiceList());
    } else if (HeaderPtrTarget(chosen) != held_.HeaderPtr) {
      choice = chosen;
    }
  }

  void Problem(const char* key, const std::string& message) {
    found_.push_back(ObjectLabel(object_.index, &object_.file) + ": " + key + ": " + message);
  }

  const ApplyObject& object_;
  const HeaderSummary& held_;
  std::vector<std::string> found_;
};

std::string Joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : ", ") + key;
  return text;
}

}  // namespace

FilePlan PlanFile(const ApplyObject& object, const HeaderSummary& inspected,
                  const std::optional<std::string>& readError, std::vector<std::string>& problems) {
  FilePlan plan;
  Planner planner(object, inspected);
  planner.MapTags(plan.edits);
  const std::vector<std::string> readOnly = planner.ReadOnlyDifferences(readError);
  const bool changes = plan.edits.AnyChange();
  if (readError) {
    // What was read is only part of the file, so nothing can be compared with it soundly.
    // The object that carries that very error and asks for nothing is left alone.
    const bool seen = object.error && *object.error == readError;
    if (seen && !changes && readOnly.empty() && planner.Problems().empty()) return plan;
    plan.kind = FilePlan::Kind::Refused;
    plan.refusal = *readError;
    return plan;
  }
  problems.insert(problems.end(), planner.Problems().begin(), planner.Problems().end());
  if (!readOnly.empty()) {
    plan.kind = FilePlan::Kind::Refused;
    plan.refusal = Joined(readOnly) + (readOnly.size() == 1 ? " differs" : " differ") +
                   " from the file's and cannot be changed";
    return plan;
  }
  plan.kind = changes ? FilePlan::Kind::Write : FilePlan::Kind::Unchanged;
  return plan;
}

}  // namespace belvane::cli
