#pragma once
// One object of apply's input put together key by key, whichever reading gives its keys and
// values (JSON, CSV): each value is checked against its key's row in kShowKeys, and the
// object, or its faults under its label, is told once it ends. Both readings go through it,
// so they say the same of the same values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/ApplyInput.h"
#include "cli/ShowSchema.h"

namespace belvane::cli {

// What the readings say of a key or of an object's shape, after the object's label.
inline constexpr const char* kUnknownKey = "unknown key";
inline constexpr const char* kGivenTwice = "given twice";
inline constexpr const char* kMissing = "missing";

// One value as a reading hands it over. A Structure is an array or an object where a key
// wants a plain value. A text is viewed, not held: the builder copies what it keeps.
struct PlainValue {
  enum class Type { Null, Boolean, Integer, Unsigned, Float, String, Structure } Kind = Type::Null;
  bool Flag = false;
  std::int64_t Signed = 0;
  std::uint64_t Whole = 0;
  double Number = 0;
  std::string_view Text;

  static PlainValue Null() { return {}; }
  static PlainValue Boolean(bool flag) { return {Type::Boolean, flag, 0, 0, 0, {}}; }
  static PlainValue Integer(std::int64_t value) { return {Type::Integer, false, value, 0, 0, {}}; }
  static PlainValue Unsigned(std::uint64_t value) { return {Type::Unsigned, false, 0, value, 0, {}}; }
  static PlainValue Float(double value) { return {Type::Float, false, 0, 0, value, {}}; }
  static PlainValue String(std::string_view text) { return {Type::String, false, 0, 0, 0, text}; }
  static PlainValue Structure() { return {Type::Structure, false, 0, 0, 0, {}}; }
};

class ApplyObjectBuilder {
 public:
  explicit ApplyObjectBuilder(ApplyInputSink& sink) : sink_(sink) {}

  // A new object begins, numbered after the last. `emptyMayBeMissing` marks an object read
  // from a form that cannot tell an empty tag from a missing one (ApplyObject).
  void Begin(bool emptyMayBeMissing = false);
  bool InObject() const { return object_.has_value(); }

  // The key named `name` of the object being read, or nothing when its value is to be passed
  // over: an unknown key, or one given twice, after noting the fault.
  const ShowKey* Key(std::string_view name);
  // Whether a value of `key` is looked at at all; one that is not need not be gathered.
  static bool Reads(const ShowKey& key) { return key.Use != ApplyUse::Ignored; }
  void Value(const ShowKey& key, const PlainValue& value);
  // A fault of the object as a whole, told after its label.
  void Fault(std::string message) { faults_.push_back(std::move(message)); }
  // Tells the object, or its faults.
  void Finish();

  // An item of an array that is not an object takes the next number.
  void NotAnObject();

 private:
  void Problem(std::string_view key, const std::string& message) {
    faults_.push_back(std::string(key) + ": " + message);
  }
  void FileName(const ShowKey& key, const PlainValue& value);
  void Compared(const ShowKey& key, const PlainValue& value);
  // A text for a tag or the header pointer, in the code page; nothing, after saying so, when
  // it cannot be.
  std::optional<std::string> Encoded(const ShowKey& key, std::string_view text);

  ApplyInputSink& sink_;
  std::size_t index_ = 0;
  // The object being read, and what it has given so far.
  std::optional<ApplyObject> object_;
  std::uint64_t given_ = 0;
  // The key that came after each one (by its row, from 1; 0 before an object's first) last
  // time. Objects give their keys in one order, so a name is compared with that key first
  // and looked up only when it is another.
  std::array<const ShowKey*, kShowKeyCount + 1> following_{};
  std::size_t lastKey_ = 0;
  std::optional<std::string> fileText_;
  std::optional<std::string> fileBytes_;
  // Its faults, each as told after the object's label: "title: must be a string or null".
  std::vector<std::string> faults_;
};

}  // namespace belvane::cli
