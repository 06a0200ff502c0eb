#pragma once
// A plain model of the JSON `apply` reads, for the apply fuzzer to hold the streaming reader
// (cli/ApplyInput.h) to. The input is cut into its top-level values by a plain scan of
// brackets and strings; each is parsed whole into a tree that keeps every member in its
// order, twice-given keys too; and the objects are read from the trees one key after another
// by what kShowKeys says of each key, as docs/json.md describes them.
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "cli/ApplyInput.h"

namespace belvane::fuzz {

// What a reading tells, in its order: an object, or a fault of the input.
using ApplyEvent = std::variant<cli::ApplyObject, std::string>;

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

}  // namespace belvane::fuzz
