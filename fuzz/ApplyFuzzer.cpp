// Arbitrary bytes as apply's input, read by the streaming reader a few bytes at a time or
// whole: it may refuse them, never crash, hang, leak or grow with anything but the input; every
// object it hands out is sound; and on the whole values before the first that is not, it tells
// exactly what the plain model (fuzz/ApplyModel.h) tells, in the same order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/ApplyInput.h"
#include "fuzz/ApplyModel.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/Require.h"
#include "tests/support/PieceSource.h"

using namespace belvane;

namespace {

// A number with an exponent of ten digits or more: Boost.JSON refuses some of them by a rule
// of its own (its exponent_overflow, which counts the mantissa's digits too), where the model
// reads zero or refuses by the nearest double. Such input is left out rather than the rule
// copied.
bool HasHugeExponent(const std::string& bytes) {
  for (std::size_t at = bytes.find_first_of("eE"); at != std::string::npos;
       at = bytes.find_first_of("eE", at + 1)) {
    std::size_t digit = at + 1;
    if (digit < bytes.size() && (bytes[digit] == '+' || bytes[digit] == '-')) ++digit;
    std::size_t count = 0;
    while (digit + count < bytes.size() && bytes[digit + count] >= '0' && bytes[digit + count] <= '9')
      ++count;
    if (count >= 10) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t piece = fuzz::TakeShortReadKnob(input);
  const std::string bytes = input.Rest();
  if (HasHugeExponent(bytes)) return 0;
  testing::PieceSource source(bytes, piece);
  fuzz::ToldEvents events;
  cli::ReadApplyInput(source, events);
  const fuzz::ModelReading model = fuzz::ModelApplyInput(bytes);
  // Each thing told takes a byte of the input at least; "holds no JSON" takes none.
  const std::string& last = fuzz::RequireAsModel(events.Told, model, bytes.size(), 1);
  if (!model.Stops) return 0;
  const bool notJson = last.find("not valid JSON: ") != std::string::npos;
  const bool notObjects =
      last == model.StopsAt +
                  "the input must be arrays of objects, or objects, as show --json and --jsonl print them";
  fuzz::Require(notJson || notObjects, "the reading stops where the model stops, saying why");
  return 0;
}
