#include "cli/ApplyInput.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "cli/Output.h"
#include "cli/TextDisplay.h"
#include "vqf/CodePage.h"

namespace belvane::cli {
namespace {

using Json = nlohmann::json;

enum class Kind { CodePageText, PlainText, Flag, TextOrNull, ChunkList };

// The keys beside the tags, whose rules come from the tag table.
struct KeyRule {
  const char* key;
  Kind kind;
  std::optional<std::string> ApplyObject::*text = nullptr;
  std::optional<bool> ApplyObject::*flag = nullptr;
};

const std::array<KeyRule, 7> kRules{{
    {"has_file_chunk", Kind::Flag, nullptr, &ApplyObject::hasFileChunk},
    {"header_ptr", Kind::CodePageText, &ApplyObject::headerPtr},
    {"channels", Kind::PlainText, &ApplyObject::channels},
    {"kbps_per_channel", Kind::PlainText, &ApplyObject::kbpsPerChannel},
    {"sample_rate", Kind::PlainText, &ApplyObject::sampleRate},
    {"error", Kind::TextOrNull},
    {"chunks", Kind::ChunkList},
}};

// A JSON integer that `Integer` can hold.
template <class Integer>
std::optional<Integer> IntegerFrom(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (std::in_range<Integer>(number)) return static_cast<Integer>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (std::in_range<Integer>(number)) return static_cast<Integer>(number);
  }
  return std::nullopt;
}

// One entry as show --json prints it: "count" only for a run of empty chunks.
std::optional<ChunkEntry> ChunkEntryFrom(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  ChunkEntry entry;
  std::optional<std::int64_t> offset;
  std::optional<std::int32_t> length;
  std::optional<std::string> id;
  for (const auto& [key, value] : item.items()) {
    if (key == "id" && value.is_string()) {
      id = EncodeCodePage(value.get<std::string>());
    } else if (key == "offset") {
      offset = IntegerFrom<std::int64_t>(value);
    } else if (key == "length") {
      length = IntegerFrom<std::int32_t>(value);
    } else if (key == "count") {
      const auto count = IntegerFrom<std::uint64_t>(value);
      if (!count || *count == 0) return std::nullopt;
      entry.Count = *count;
    } else {
      return std::nullopt;
    }
  }
  if (!id || id->size() != entry.Id.size() || !offset || *offset < 0 || !length) return std::nullopt;
  std::copy(id->begin(), id->end(), entry.Id.begin());
  entry.Offset = *offset;
  entry.Length = *length;
  return entry;
}

std::optional<std::vector<ChunkEntry>> ChunkListFrom(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<ChunkEntry> chunks;
  for (const Json& item : value) {
    const std::optional<ChunkEntry> entry = ChunkEntryFrom(item);
    if (!entry) return std::nullopt;
    chunks.push_back(*entry);
  }
  return chunks;
}

class ObjectReader {
 public:
  ObjectReader(std::size_t index, const Json& item, std::vector<std::string>& problems)
      : item_(item), problems_(problems) {
    object_.index = index;
  }

  std::optional<ApplyObject> Read() {
    if (!item_.is_object()) {
      Problem(nullptr, "not a JSON object");
      return std::nullopt;
    }
    const bool fileKnown = ReadFile();
    for (const auto& [key, value] : item_.items()) {
      if (key == "file") continue;
      if (const std::optional<TagIndex> tag = TagIndexNamed(key)) {
        ReadTag(*tag, value);
      } else if (const KeyRule* rule = RuleFor(key)) {
        ReadValue(*rule, value);
      } else {
        Problem(key.c_str(), "unknown key");
      }
    }
    if (!fileKnown || failed_) return std::nullopt;
    return object_;
  }

 private:
  static const KeyRule* RuleFor(const std::string& key) {
    for (const auto& rule : kRules)
      if (key == rule.key) return &rule;
    return nullptr;
  }

  bool ReadFile() {
    const auto found = item_.find("file");
    if (found == item_.end()) return Problem("file", "missing"), false;
    if (!found->is_string()) return Problem("file", "must be a string"), false;
    object_.file = found->get<std::string>();
    // A zero byte would cut the path short, so another file than the one named would be written.
    if (object_.file.empty()) return Problem("file", "must not be empty"), false;
    if (object_.file.find('\0') != std::string::npos) return Problem("file", "holds a zero byte"), false;
    fileNamed_ = true;
    return true;
  }

  // A tag's text, or null to remove it.
  void ReadTag(TagIndex tag, const Json& value) {
    const char* key = kTagTable[tag].Key;
    if (value.is_null()) return void(object_.tags[tag] = TagValue());
    if (!value.is_string()) return Problem(key, "must be a string or null");
    if (auto encoded = Encoded(key, value)) object_.tags[tag] = std::move(encoded);
  }

  // A string's text in the code page; nothing, after saying so, when it cannot be.
  std::optional<std::string> Encoded(const char* key, const Json& text) {
    auto encoded = EncodeCodePage(text.get<std::string>());
    if (!encoded) Problem(key, std::string(kCodePageRefusal));
    return encoded;
  }

  void ReadValue(const KeyRule& rule, const Json& value) {
    switch (rule.kind) {
      case Kind::Flag:
        if (!value.is_boolean()) return Problem(rule.key, "must be true or false");
        object_.*rule.flag = value.get<bool>();
        return;
      case Kind::TextOrNull:
        if (value.is_null()) return void(object_.error = std::optional<std::string>());
        if (!value.is_string()) return Problem(rule.key, "must be a string or null");
        object_.error = value.get<std::string>();
        return;
      case Kind::PlainText:
        if (!value.is_string()) return Problem(rule.key, "must be a string");
        object_.*rule.text = value.get<std::string>();
        return;
      case Kind::ChunkList:
        object_.chunks = ChunkListFrom(value);
        if (!object_.chunks) Problem(rule.key, "must be a list of chunks as show --json prints them");
        return;
      case Kind::CodePageText:
        if (!value.is_string()) return Problem(rule.key, "must be a string");
        if (auto encoded = Encoded(rule.key, value)) object_.*rule.text = std::move(encoded);
        return;
    }
  }

  void Problem(const char* key, const std::string& message) {
    failed_ = true;
    std::string text = ObjectLabel(object_.index, fileNamed_ ? &object_.file : nullptr) + ": ";
    if (key) text += std::string(key) + ": ";
    problems_.push_back(text + message);
  }

  const Json& item_;
  std::vector<std::string>& problems_;
  ApplyObject object_;
  bool fileNamed_ = false;
  bool failed_ = false;
};

// The library keeps the last of two equal keys without a word; here that is a fault, since
// one of the two values would be dropped unseen.
Json ParseNotingRepeatedKeys(const std::string& json, std::vector<std::string>& problems) {
  struct OpenObject {
    bool element;  // an object of the array itself, not one nested deeper
    std::set<std::string> keys;
  };
  std::vector<OpenObject> open;
  std::size_t elements = 0;
  Json::parser_callback_t callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
    const bool starts = event == Json::parse_event_t::object_start ||
                        event == Json::parse_event_t::array_start || event == Json::parse_event_t::value;
    if (starts && depth == 1) ++elements;
    if (event == Json::parse_event_t::object_start) {
      open.push_back({depth == 1, {}});
    } else if (event == Json::parse_event_t::object_end) {
      if (!open.empty()) open.pop_back();
    } else if (event == Json::parse_event_t::key && !open.empty()) {
      const std::string key = parsed.get<std::string>();
      const std::string where = open.back().element ? ObjectLabel(elements - 1, nullptr) : "a nested object";
      if (!open.back().keys.insert(key).second)
        problems.push_back(where + ": " + ShownPath(key) + ": given twice");
    }
    return true;
  };
  return Json::parse(json, callback);
}

}  // namespace

std::string ObjectLabel(std::size_t index, const std::string* file) {
  std::string label = "object " + std::to_string(index);
  if (file) label += " (\"" + ShownPath(*file) + "\")";
  return label;
}

ApplyInput ParseApplyInput(const std::string& json) {
  ApplyInput input;
  Json document;
  try {
    document = ParseNotingRepeatedKeys(json, input.problems);
  } catch (const Json::exception& error) {
    input.problems.push_back(std::string("the input is not valid JSON: ") + error.what());
    return input;
  }
  if (!document.is_array()) {
    input.problems.push_back("the input must be a JSON array of objects, as show --json prints");
    return input;
  }
  for (std::size_t i = 0; i < document.size(); ++i) {
    if (auto object = ObjectReader(i, document[i], input.problems).Read())
      input.objects.push_back(std::move(*object));
  }
  return input;
}

}  // namespace belvane::cli
