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

class Events final : public cli::ApplyInputSink {
 public:
  void Object(cli::ApplyObject&& object) override { told.emplace_back(std::move(object)); }
  void Problem(std::string&& problem) override { told.emplace_back(std::move(problem)); }

  std::vector<fuzz::ApplyEvent> told;
};

bool Same(const fuzz::ApplyEvent& a, const fuzz::ApplyEvent& b) {
  if (a.index() != b.index()) return false;
  if (const auto* text = std::get_if<std::string>(&a)) return *text == std::get<std::string>(b);
  return fuzz::SameObject(std::get<cli::ApplyObject>(a), std::get<cli::ApplyObject>(b));
}

std::string Described(const fuzz::ApplyEvent& event) {
  if (const auto* text = std::get_if<std::string>(&event)) return "problem: " + *text;
  const auto& object = std::get<cli::ApplyObject>(event);
  return "object " + std::to_string(object.Index) + " for " + object.File + " with " +
         std::to_string(object.Tags.size()) + " tags and " + std::to_string(object.Compared.size()) +
         " compared keys";
}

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
  Events events;
  cli::ReadApplyInput(source, events);
  const std::vector<fuzz::ApplyEvent>& told = events.told;

  // Each thing told takes a byte of the input at least; "holds no JSON" takes none.
  fuzz::Require(told.size() <= bytes.size() + 1, "the reading tells no more than its input holds");
  std::optional<std::size_t> lastIndex;
  for (const fuzz::ApplyEvent& event : told) {
    const auto* object = std::get_if<cli::ApplyObject>(&event);
    if (!object) continue;
    fuzz::Require(fuzz::Sound(*object), "every object handed out is sound");
    fuzz::Require(!lastIndex || object->Index > *lastIndex, "the objects come in the input's order");
    lastIndex = object->Index;
  }

  const fuzz::ModelReading model = fuzz::ModelApplyInput(bytes);
  fuzz::Require(told.size() >= model.Events.size(), "the reading tells all the model tells");
  for (std::size_t i = 0; i < model.Events.size(); ++i) {
    if (Same(told[i], model.Events[i])) continue;
    std::fprintf(stderr, "told %s\nmodel %s\n", Described(told[i]).c_str(),
                 Described(model.Events[i]).c_str());
    fuzz::Require(false, "the reading tells what the model tells, in its order");
  }
  if (!model.Stops) {
    fuzz::Require(told.size() == model.Events.size(), "a reading of whole values tells nothing more");
    return 0;
  }
  fuzz::Require(told.size() > model.Events.size(), "a value that is not whole is refused");
  const auto* last = std::get_if<std::string>(&told.back());
  fuzz::Require(last != nullptr, "the reading ends with why it stopped");
  const bool notJson = last->find("not valid JSON: ") != std::string::npos;
  const bool notObjects =
      *last == model.StopsAt +
                   "the input must be arrays of objects, or objects, as show --json and --jsonl print them";
  fuzz::Require(notJson || notObjects, "the reading stops where the model stops, saying why");
  return 0;
}
