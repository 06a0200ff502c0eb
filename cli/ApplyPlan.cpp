#include "cli/ApplyPlan.h"

#include "cli/EditPreview.h"
#include "cli/ShownTags.h"
#include "cli/TextDisplay.h"
#include "vqf/CodePage.h"
#include "vqf/LineBreaks.h"
#include "vqf/TagTable.h"

namespace belvane::cli {
namespace {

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

// A read-only key given with another value than the file's.
template <class Value>
bool Differs(const std::optional<Value>& given, const Value& held) {
  return given && *given != held;
}

// The same value in either width, or null on both sides.
template <class Given, class Held>
bool ReadOnlyDiffers(const std::optional<std::optional<Given>>& given, const std::optional<Held>& held) {
  if (!given) return false;
  if (!*given || !held) return given->has_value() != held.has_value();
  return **given != static_cast<Given>(*held);
}

std::optional<std::int32_t> BitRateOf(const HeaderSummary& summary) {
  if (!summary.Comm) return std::nullopt;
  return summary.Comm->BitRate;
}

class Planner {
 public:
  Planner(const ApplyObject& object, const HeaderSummary& inspected) : object_(object), held_(inspected) {}

  void MapTags(TagEdits& edits) {
    std::optional<TagValue> fileName;
    for (const auto& [tag, wanted] : object_.tags) {
      if (kTagTable[tag].Kind == TagKind::FileName) {
        fileName = wanted;
      } else if (!wanted) {
        if (held_.Holds(tag)) edits.Remove(tag);
      } else {
        MapText(tag, *wanted, edits);
      }
    }
    MapFileName(fileName, edits);
    MapHeaderPtr(edits.HeaderPtr);
  }

  // The keys Belvane cannot change that hold another value than the file's.
  std::vector<std::string> ReadOnlyDifferences(const std::optional<std::string>& readError) const {
    const ReadOnlyKeys& given = object_.readOnly;
    const std::optional<std::string_view> version = VersionOf(held_);
    const std::optional<std::string> shownVersion =
        version ? std::optional<std::string>(DecodeCodePage(std::string(*version))) : std::nullopt;
    std::vector<std::string> keys;
    if (ReadOnlyDiffers(given.version, shownVersion)) keys.push_back("version");
    if (ReadOnlyDiffers(given.channels, ChannelCountOf(held_))) keys.push_back("channels");
    if (ReadOnlyDiffers(given.bitrateKbps, BitRateOf(held_))) keys.push_back("bitrate_kbps");
    if (ReadOnlyDiffers(given.kbpsPerChannel, KbpsPerChannelOf(held_))) keys.push_back("kbps_per_channel");
    if (ReadOnlyDiffers(given.sampleRate, SampleRateHzOf(held_))) keys.push_back("sample_rate");
    if (ReadOnlyDiffers(given.duration, DurationOf(held_))) keys.push_back("duration");
    if (given.chunks && *given.chunks != held_.Chunks) keys.push_back("chunks");
    if (given.chunksCut && *given.chunksCut != held_.ChunksCut) keys.push_back("chunks_cut");
    if (ReadOnlyDiffers(given.error, readError)) keys.push_back("error");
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

  // The stored name and has_file_chunk together, has_file_chunk counting only where it
  // differs from the file's: a name that differs is written, its chunk added if need be;
  // has_file_chunk false, or a null name, removes every chunk; has_file_chunk true alone adds
  // one holding the name on show, which is empty.
  void MapFileName(const std::optional<TagValue>& wanted, TagEdits& edits) {
    const TagIndex tag = kFileNameTag;
    const char* key = kTagTable[tag].Key;
    const bool holds = held_.Holds(tag);
    const bool addsChunk = object_.hasFileChunk == true && !holds;
    const bool dropsChunk = object_.hasFileChunk == false && holds;
    const bool removed = wanted && !*wanted;
    const bool renamed = wanted && *wanted && **wanted != held_.Text(tag);
    if (removed && addsChunk) {
      Problem(key, "null removes the stored name, but has_file_chunk true asks for one");
    } else if (dropsChunk || removed) {
      if (renamed) {
        Problem(key, "differs from the stored name, but has_file_chunk false drops it");
      } else if (holds) {
        edits.Remove(tag);
      }
    } else if (renamed) {
      edits.Write(tag, **wanted);
    } else if (addsChunk) {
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

ObjectPlan PlanObject(const ApplyObject& object, const HeaderSummary& inspected,
                      const std::optional<std::string>& readError, std::vector<std::string>& problems) {
  ObjectPlan plan;
  Planner planner(object, inspected);
  planner.MapTags(plan.edits);
  const std::vector<std::string> readOnly = planner.ReadOnlyDifferences(readError);
  const bool changes = plan.edits.AnyChange();
  if (readError) {
    // What was read is only part of the file, so nothing can be compared with it soundly.
    // The object that carries that very error and asks for nothing is left alone.
    const bool seen = object.readOnly.error && *object.readOnly.error == readError;
    if (seen && !changes && readOnly.empty() && planner.Problems().empty()) return plan;
    plan.kind = ObjectPlan::Kind::Refused;
    plan.refusal = *readError;
    return plan;
  }
  problems.insert(problems.end(), planner.Problems().begin(), planner.Problems().end());
  if (!readOnly.empty()) {
    plan.kind = ObjectPlan::Kind::Refused;
    plan.refusal = Joined(readOnly) + (readOnly.size() == 1 ? " differs" : " differ") +
                   " from the file's and cannot be changed";
    return plan;
  }
  plan.kind = changes ? ObjectPlan::Kind::Write : ObjectPlan::Kind::Unchanged;
  return plan;
}

}  // namespace belvane::cli
