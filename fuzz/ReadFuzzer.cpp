// Arbitrary bytes through the header inspection: it may fail with a message, never crash,
// hang, leak, or size anything by a length the file declares.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "fuzz/Require.h"
#include "tests/support/MemoryFile.h"
#include "vqf/HeaderSummary.h"

using namespace belvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t maxChunk = fuzz::TakeShortReadKnob(input);
  MemoryFile file(input.Rest(), maxChunk);
  HeaderSummary summary;
  try {
    InspectHeader(file, summary);
  } catch (const Error&) {
  }
  for (const auto* text :
       {&summary.Title, &summary.Author, &summary.Copyright, &summary.Comment, &summary.FileName})
    fuzz::Require(text->size() <= size, "a text is never longer than the file");
  return 0;
}
