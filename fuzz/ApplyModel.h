#pragma once
// A plain model of the JSON `apply` reads, for the apply fuzzer to hold the streaming reader
// (cli/ApplyInput.h) to. The input is cut into its top-level values by a plain scan of
// brackets and strings; each is parsed whole into a tree that keeps every member in its
// order, twice-given keys too; and the objects are read from the trees one key after another
// by what kShowKeys says of each key, as docs/json.md describes them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fuzz/Require.h"

#include "cli/ApplyInput.h"

namespace belvane::fuzz {

// What a reading tells, in its order: an object, or a fault of the input.
using ApplyEvent = std::variant<cli::ApplyObject, std::string>;

// One JSON value, every member of an object kept in its order.
struct ModelNode {
  enum class Type { Null, Boolean, Integer, Unsigned, Float, String, Array, Object } Kind = Type::Null;
  bool Flag = false;
  std::int64_t Signed = 0;
  std::uint64_t Whole = 0;
  double Number = 0;
  std::string Text;
  // An array's items, or an object's values; an object's keys, beside them.
  std::vector<ModelNode> Items;
  std::vector<std::string> Keys;
};

// One object's members in their order, and its faults as a whole (told after those of its
// members), as a reading gives them.
struct ModelMembers {
  std::vector<std::pair<std::string, ModelNode>> Members;
  std::vector<std::string> Faults;
  bool EmptyMayBeMissing = false;
};

// Reads an object key after key, by what kShowKeys says of each key, and tells it, or its
// faults, as object `index`.
void ModelReadObject(const ModelMembers& members, std::size_t index, std::vector<ApplyEvent>& events);

struct ModelReading {
  // What the whole values up to the first one the model stops at tell.
  std::vector<ApplyEvent> Events;
  // The input goes on with a value that is not a whole array or object of JSON: the reading
  // stops there with a fault. StopsAt is where that value starts, as a message places it:
  // "line 2, column 5: ".
  bool Stops = false;
  std::string StopsAt;
};

ModelReading ModelApplyInput(const std::string& input);

// Whether an object is one apply can plan with: a file named by bytes that are not empty and
// hold no zero byte, each tag once, and each compared key once and of those apply compares.
bool Sound(const cli::ApplyObject& object);

bool SameObject(const cli::ApplyObject& a, const cli::ApplyObject& b);

// What a reading told, in its order.
class ToldEvents final : public cli::ApplyInputSink {
 public:
  void Object(cli::ApplyObject&& object) override { Told.emplace_back(std::move(object)); }
  void Problem(std::string&& problem) override { Told.emplace_back(std::move(problem)); }

  std::vector<ApplyEvent> Told;
};

// Holds what a reading of `inputSize` bytes told to the model's reading of them: no more
// than `beyondInput` things beyond a byte each, every object sound and in order, first all
// the model tells, in its order, then nothing more where the model does not stop. Where it
// stops, the reading told more, and the last is returned: the fault it ended with.
const std::string& RequireAsModel(const std::vector<ApplyEvent>& told, const ModelReading& model,
                                  std::size_t inputSize, std::size_t beyondInput);

}  // namespace belvane::fuzz
