// Arbitrary bytes as apply --csv's input, read by the streaming reader a few bytes at a time
// or whole: it may refuse them, never crash, hang, leak or grow with anything but the input;
// every object it hands out is sound; and on the rows before the first fault of the CSV, it
// tells exactly what the plain model (fuzz/ApplyCsvModel.h) tells, in the same order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/ApplyCsvInput.h"
#include "fuzz/ApplyCsvModel.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t piece = fuzz::TakeShortReadKnob(input);
  const std::string bytes = input.Rest();
  testing::PieceSource source(bytes, piece);
  Events events;
  cli::ReadApplyCsv(source, events);
  const std::vector<fuzz::ApplyEvent>& told = events.told;

  // Each thing told takes a byte of the input at least (a field its comma), but for the last
  // field of a row, and "holds no CSV" or a header's "file: missing".
  fuzz::Require(told.size() <= bytes.size() + 2, "the reading tells no more than its input holds");
  std::optional<std::size_t> lastIndex;
  for (const fuzz::ApplyEvent& event : told) {
    const auto* object = std::get_if<cli::ApplyObject>(&event);
    if (!object) continue;
    fuzz::Require(fuzz::Sound(*object), "every object handed out is sound");
    fuzz::Require(!lastIndex || object->Index > *lastIndex, "the objects come in the input's order");
    lastIndex = object->Index;
  }

  const fuzz::ModelReading model = fuzz::ModelApplyCsv(bytes);
  fuzz::Require(told.size() >= model.Events.size(), "the reading tells all the model tells");
  for (std::size_t i = 0; i < model.Events.size(); ++i) {
    if (Same(told[i], model.Events[i])) continue;
    std::fprintf(stderr, "told %s\nmodel %s\n", Described(told[i]).c_str(),
                 Described(model.Events[i]).c_str());
    fuzz::Require(false, "the reading tells what the model tells, in its order");
  }
  if (!model.Stops) {
    fuzz::Require(told.size() == model.Events.size(),
                  "a reading without a fault of the CSV tells nothing more");
    return 0;
  }
  fuzz::Require(told.size() > model.Events.size(), "a fault of the CSV is told");
  const auto* last = std::get_if<std::string>(&told.back());
  fuzz::Require(last != nullptr && last->find("not valid CSV: ") != std::string::npos,
                "the reading ends with the fault of the CSV");
  return 0;
}
