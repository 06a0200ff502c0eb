#include "cli/ApplyObjectBuilder.h"

#include <cmath>
#include <unordered_map>
#include <variant>

#include "cli/Base64.h"
#include "io/Paths.h"
#include "vqf/GivenText.h"

namespace belvane::cli {
namespace {

// What the reading says of a value, after the object and the key.
constexpr const char* kMustBeString = "must be a string";
constexpr const char* kMustBeStringOrNull = "must be a string or null";
constexpr const char* kMustBeFlag = "must be true or false";
constexpr const char* kMustBeWholeOrNull = "must be a whole number or null";
constexpr const char* kMustBeNumberOrNull = "must be a number or null";
constexpr const char* kMustBeBase64 = "must be Base64 (RFC 4648, with = padding)";
constexpr const char* kMustNotBeEmpty = "must not be empty";
constexpr const char* kHoldsZeroByte = "holds a zero byte";
constexpr const char* kNotAnObject = "not a JSON object";

// Every key an object may give: a row of kShowKeys, whose index is its bit in an object's
// mask, so a key given twice is caught at once.
const ShowKey* KeyNamed(std::string_view name) {
  static const std::unordered_map<std::string_view, const ShowKey*> byName = [] {
    std::unordered_map<std::string_view, const ShowKey*> keys;
    for (const ShowKey& key : kShowKeys) keys.emplace(key.Name, &key);
    return keys;
  }();
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : found->second;
}

bool IsNumber(const PlainValue& value) {
  using Type = PlainValue::Type;
  return value.Kind == Type::Integer || value.Kind == Type::Unsigned || value.Kind == Type::Float;
}

double AsDouble(const PlainValue& value) {
  if (value.Kind == PlainValue::Type::Integer) return static_cast<double>(value.Signed);
  return value.Kind == PlainValue::Type::Unsigned ? static_cast<double>(value.Whole) : value.Number;
}

// The value as a whole number, also from a number with a point that holds a whole one;
// nothing when it is none or out of range.
std::optional<std::int64_t> AsWhole(const PlainValue& value) {
  using Type = PlainValue::Type;
  if (value.Kind == Type::Integer) return value.Signed;
  if (value.Kind == Type::Unsigned && std::in_range<std::int64_t>(value.Whole))
    return static_cast<std::int64_t>(value.Whole);
  // Beyond 2^53 a double no longer holds every whole number.
  constexpr double kExact = 9007199254740992.0;
  if (value.Kind == Type::Float && std::trunc(value.Number) == value.Number &&
      std::abs(value.Number) <= kExact)
    return static_cast<std::int64_t>(value.Number);
  return std::nullopt;
}

}  // namespace

std::string ObjectLabel(std::size_t index, const std::string* file) {
  std::string label = "object " + std::to_string(index);
  if (file) label += " (\"" + ShownPath(*file) + "\")";
  return label;
}

void ApplyObjectBuilder::Begin(bool emptyMayBeMissing) {
  object_.emplace();
  object_->Index = index_;
  object_->EmptyMayBeMissing = emptyMayBeMissing;
  given_ = 0;
  lastKey_ = 0;
  fileText_.reset();
  fileBytes_.reset();
  faults_.clear();
}

const ShowKey* ApplyObjectBuilder::Key(std::string_view name) {
  const ShowKey* expected = following_[lastKey_];
  const ShowKey* key = expected && expected->Name == name ? expected : KeyNamed(name);
  if (!key) {
    Problem(ShownPath(std::string(name)), kUnknownKey);
    return nullptr;
  }
  const std::size_t row = RowOf(*key);
  following_[lastKey_] = key;
  lastKey_ = row + 1;
  const std::uint64_t bit = std::uint64_t{1} << row;
  if ((given_ & bit) != 0) {
    Problem(key->Name, kGivenTwice);
    return nullptr;
  }
  given_ |= bit;
  return key;
}

std::optional<std::string> ApplyObjectBuilder::Encoded(const ShowKey& key, std::string_view text) {
  std::string refusal;
  std::optional<std::string> bytes = ToCodePage(std::string(text), refusal);
  if (!bytes) Problem(key.Name, refusal);
  return bytes;
}

void ApplyObjectBuilder::Value(const ShowKey& key, const PlainValue& value) {
  const bool text = value.Kind == PlainValue::Type::String;
  ApplyObject& object = *object_;
  switch (key.Use) {
    case ApplyUse::NamesFile:
    case ApplyUse::NamesFileBytes:
      return FileName(key, value);
    case ApplyUse::WritesTag:
      if (value.Kind == PlainValue::Type::Null) return void(object.Tags.emplace_back(key.Tag, std::nullopt));
      if (!text) return Problem(key.Name, kMustBeStringOrNull);
      if (auto bytes = Encoded(key, value.Text)) object.Tags.emplace_back(key.Tag, std::move(bytes));
      return;
    case ApplyUse::WritesFileChunk:
      if (value.Kind != PlainValue::Type::Boolean) return Problem(key.Name, kMustBeFlag);
      object.HasFileChunk = value.Flag;
      return;
    case ApplyUse::WritesHeaderPtr:
      if (!text) return Problem(key.Name, kMustBeString);
      object.HeaderPtr = Encoded(key, value.Text);
      return;
    case ApplyUse::Compared:
      return Compared(key, value);
    case ApplyUse::Ignored:
      return;
  }
}

void ApplyObjectBuilder::FileName(const ShowKey& key, const PlainValue& value) {
  if (value.Kind != PlainValue::Type::String) return Problem(key.Name, kMustBeString);
  const bool asBytes = key.Use == ApplyUse::NamesFileBytes;
  std::optional<std::string> name = asBytes ? FromBase64(std::string(value.Text)) : std::string(value.Text);
  if (!name) return Problem(key.Name, kMustBeBase64);
  // A zero byte would cut the path short, so another file than the one named would be written.
  if (name->empty()) return Problem(key.Name, kMustNotBeEmpty);
  if (name->find('\0') != std::string::npos) return Problem(key.Name, kHoldsZeroByte);
  (asBytes ? fileBytes_ : fileText_) = std::move(name);
}

// A key compared with the file, as what its kind prints: a text or null, a whole number or
// null, a number or null, or a flag.
void ApplyObjectBuilder::Compared(const ShowKey& key, const PlainValue& value) {
  std::vector<std::pair<std::size_t, GivenValue>>& given = object_->Compared;
  const std::size_t row = RowOf(key);
  const bool null = value.Kind == PlainValue::Type::Null;
  switch (key.Kind()) {
    case ValueKind::MaybeText:
    case ValueKind::Message:
      if (null) return void(given.emplace_back(row, std::monostate()));
      [[fallthrough]];
    case ValueKind::Text:
      if (value.Kind != PlainValue::Type::String)
        return Problem(key.Name, key.Kind() == ValueKind::Text ? kMustBeString : kMustBeStringOrNull);
      return void(given.emplace_back(row, std::string(value.Text)));
    case ValueKind::Flag:
      if (value.Kind != PlainValue::Type::Boolean) return Problem(key.Name, kMustBeFlag);
      return void(given.emplace_back(row, value.Flag));
    case ValueKind::Integer:
      if (null) return void(given.emplace_back(row, std::monostate()));
      if (const auto number = AsWhole(value)) return void(given.emplace_back(row, *number));
      return Problem(key.Name, kMustBeWholeOrNull);
    case ValueKind::Seconds:
      if (null) return void(given.emplace_back(row, std::monostate()));
      if (!IsNumber(value)) return Problem(key.Name, kMustBeNumberOrNull);
      return void(given.emplace_back(row, AsDouble(value)));
    case ValueKind::Path:
    case ValueKind::PathBytes:
    case ValueKind::HeldText:
    case ValueKind::Chunks:
      // No compared key is of these kinds (kShowKeys' checks).
      return;
  }
}

void ApplyObjectBuilder::Finish() {
  ApplyObject object = std::move(*object_);
  object_.reset();
  ++index_;
  const std::optional<std::string>& file = fileBytes_ ? fileBytes_ : fileText_;
  if (!file && faults_.empty()) Problem(KeyOfUse(ApplyUse::NamesFile).Name, kMissing);
  if (file) object.File = *file;
  // Kept beside the bytes, so the object can be judged for naming two files (NamesDisagree).
  if (fileBytes_ && fileText_) object.FileText = std::move(fileText_);
  if (faults_.empty()) return sink_.Object(std::move(object));
  const std::string label = ObjectLabel(object.Index, file ? &object.File : nullptr);
  for (const std::string& fault : faults_) sink_.Problem(label + ": " + fault);
  // The room of an object with many faults is not kept for the next.
  constexpr std::size_t kKeptFaults = 64;
  if (faults_.capacity() > kKeptFaults) decltype(faults_)().swap(faults_);
  faults_.clear();
}

void ApplyObjectBuilder::NotAnObject() {
  sink_.Problem(ObjectLabel(index_++, nullptr) + ": " + kNotAnObject);
}

}  // namespace belvane::cli
