#include "cli/ApplyPlan.h"

#include <algorithm>

#include "cli/JsonText.h"
#include "cli/Messages.h"
#include "cli/ShowSchema.h"
#include "cli/ShownTags.h"
#include "cli/TextDisplay.h"
#include "vqf/CodePage.h"
#include "vqf/HeaderPtrChoice.h"
#include "vqf/JoinedList.h"
#include "vqf/LineBreaks.h"
#include "vqf/TagTable.h"

namespace belvane::cli {
namespace {

// Around the key of the file chunk.
constexpr const char* kNullRemovesBut = "null removes the stored name, but ";
constexpr const char* kTrueAsksForOne = " true asks for one";
constexpr const char* kDiffersBut = "differs from the stored name, but ";
constexpr const char* kFalseDropsIt = " false drops it";
constexpr const char* kIsNotOneOf = " is not one of ";
constexpr const char* kDiffersOne = " differs from the file's and cannot be changed";
constexpr const char* kDiffersMany = " differ from the file's and cannot be changed";
// Before the key of the file's bytes.
constexpr const char* kNamesAnotherFileThan = "names another file than ";

// The given value of the compared key in `row`, if the object gives it.
const GivenValue* GivenFor(const ApplyObject& object, std::size_t row) {
  for (const auto& [given, value] : object.Compared)
    if (given == row) return &value;
  return nullptr;
}

// Whether a given value is what show prints for the file: null where show prints null, a
// text equal to the decoded bytes, a number or a flag equal to the file's.
class Equality {
 public:
  explicit Equality(const GivenValue& given) : given_(given) {}

  bool operator()(const TextValue& value) const { return Text(value.Bytes); }
  bool operator()(const MaybeTextValue& value) const { return value.Bytes ? Text(*value.Bytes) : Null(); }
  bool operator()(const MessageValue& value) const {
    const auto* text = std::get_if<std::string>(&given_);
    return value.Message ? text && *text == *value.Message : Null();
  }
  bool operator()(const FlagValue& value) const {
    const auto* flag = std::get_if<bool>(&given_);
    return flag && *flag == value.Value;
  }
  bool operator()(const IntegerValue& value) const {
    const auto* number = std::get_if<std::int64_t>(&given_);
    return value.Value ? number && *number == *value.Value : Null();
  }
  bool operator()(const SecondsValue& value) const {
    const auto* number = std::get_if<double>(&given_);
    return value.Value ? number && *number == *value.Value : Null();
  }
  // No compared key is of another kind (kShowKeys' checks).
  template <class Value>
  bool operator()(const Value&) const {
    return true;
  }

 private:
  bool Null() const { return std::holds_alternative<std::monostate>(given_); }
  bool Text(std::string_view bytes) const {
    const auto* text = std::get_if<std::string>(&given_);
    return text && *text == DecodeCodePage(std::string(bytes));
  }

  const GivenValue& given_;
};

// The compared keys the object gives with another value than show prints for the file.
class Differences {
 public:
  explicit Differences(const ApplyObject& object) : object_(object) {}

  template <class Value>
  void operator()(const ShowKey& key, const Value& value) {
    if (key.Use != ApplyUse::Compared) return;
    const GivenValue* given = GivenFor(object_, static_cast<std::size_t>(&key - kShowKeys.data()));
    if (given && !Equality(*given)(value)) keys_.emplace_back(key.Name);
  }

  const std::vector<std::string_view>& Keys() const { return keys_; }

 private:
  const ApplyObject& object_;
  std::vector<std::string_view> keys_;
};

class Planner {
 public:
  Planner(const ApplyObject& object, const HeaderSummary& inspected) : object_(object), held_(inspected) {}

  void MapTags(TagEdits& edits) {
    std::optional<TagValue> fileName;
    for (const auto& [tag, wanted] : object_.Tags) {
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

  const std::vector<std::string>& Problems() const { return found_; }

 private:
  // A text equal to what show prints is no change. A comment is compared in bytes first, so
  // one show printed with bare LF is no change; only one that differs is written, with CR LF
  // as every comment is stored.
  void MapText(TagIndex tag, const std::string& wanted, TagEdits& edits) const {
    const bool shown = PrintsTag(held_, tag);
    const std::string& held = held_.Text(tag);
    if (shown && wanted == held) return;
    // Where the input cannot tell an empty tag from a missing one, a missing one stays so.
    if (!shown && wanted.empty() && object_.EmptyMayBeMissing) return;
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
    const bool addsChunk = object_.HasFileChunk == true && !holds;
    const bool dropsChunk = object_.HasFileChunk == false && holds;
    const bool removed = wanted && !*wanted;
    const bool renamed = wanted && *wanted && **wanted != held_.Text(tag);
    const std::string chunkKey(KeyOfUse(ApplyUse::WritesFileChunk).Name);
    if (removed && addsChunk) {
      Problem(key, kNullRemovesBut + chunkKey + kTrueAsksForOne);
    } else if (dropsChunk || removed) {
      if (renamed) {
        Problem(key, kDiffersBut + chunkKey + kFalseDropsIt);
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
    if (!object_.HeaderPtr || *object_.HeaderPtr == held_.HeaderPtr) return;
    const std::optional<HeaderPtrChoice> chosen = ChoiceDesignating(*object_.HeaderPtr);
    if (!chosen) {
      // Built from a string first: g++ 12 at -O3 misreads `"\"" + std::string` as overlapping.
      std::string quoted = "\"";
      quoted += ShownWhole(*object_.HeaderPtr);
      Problem(KeyOfUse(ApplyUse::WritesHeaderPtr).Name,
              quoted + "\"" + kIsNotOneOf + DesignatingChoiceNames());
    } else if (ChoiceTargetText(*chosen) != held_.HeaderPtr) {
      choice = *chosen;
    }
  }

  void Problem(std::string_view key, const std::string& message) {
    found_.push_back(ObjectLabel(object_.Index, &object_.File) + ": " + std::string(key) + ": " + message);
  }

  const ApplyObject& object_;
  const HeaderSummary& held_;
  std::vector<std::string> found_;
};

}  // namespace

ObjectPlan PlanObject(const ApplyObject& object, const HeaderSummary& inspected,
                      const std::optional<std::string>& readError, std::vector<std::string>& problems) {
  ObjectPlan plan;
  Planner planner(object, inspected);
  planner.MapTags(plan.Edits);
  static const std::string kNoFile;
  Differences differences(object);
  VisitFields(ShownFile{kNoFile, true, inspected, readError}, differences);
  const std::vector<std::string_view>& differing = differences.Keys();
  const bool changes = plan.Edits.AnyChange();
  if (readError) {
    // What was read is only part of the file, so nothing can be compared with it soundly.
    // The object that carries that very error and asks for nothing is left alone.
    const GivenValue* error = GivenFor(object, RowOfKind(ValueKind::Message));
    const bool seen = error && Equality(*error)(MessageValue{readError});
    if (seen && !changes && differing.empty() && planner.Problems().empty()) return plan;
    plan.Kind = PlanKind::Refused;
    plan.Refusal = *readError;
    return plan;
  }
  problems.insert(problems.end(), planner.Problems().begin(), planner.Problems().end());
  if (!differing.empty()) {
    plan.Kind = PlanKind::Refused;
    plan.Refusal = JoinedList(differing) + (differing.size() == 1 ? kDiffersOne : kDiffersMany);
    return plan;
  }
  plan.Kind = changes ? PlanKind::Write : PlanKind::Unchanged;
  return plan;
}

FilePlanner PlanInTheTurn(std::shared_ptr<const ApplyObject> object, const Conditions& conditions) {
  return [object = std::move(object), &conditions](File& source, const FileStatus&) -> FilePlan {
    HeaderSummary held;
    std::optional<std::string> readError;
    try {
      InspectHeader(source, held);
    } catch (const std::exception& error) {
      readError = ReasonOf(error);
    }
    if (!readError && !conditions.HoldFor({object->File, IsUtf8(object->File), held, readError}))
      return {nullptr, {}, true};
    std::vector<std::string> problems;
    ObjectPlan plan = PlanObject(*object, held, readError, problems);
    if (!problems.empty()) return {nullptr, std::move(problems.front())};
    if (plan.Kind == PlanKind::Refused) return {nullptr, std::move(plan.Refusal)};
    return {std::make_shared<const TagEdits>(std::move(plan.Edits)), {}};
  };
}

std::optional<std::string> NamesDisagree(const ApplyObject& object) {
  if (!object.FileText || !IsUtf8(*object.FileText)) return std::nullopt;
  const std::string& text = *object.FileText;
  if (text == object.File || text == LossyText(object.File)) return std::nullopt;
  return ObjectLabel(object.Index, &object.File) + ": " + std::string(KeyOfUse(ApplyUse::NamesFile).Name) +
         ": " + kNamesAnotherFileThan + std::string(KeyOfUse(ApplyUse::NamesFileBytes).Name);
}

}  // namespace belvane::cli
