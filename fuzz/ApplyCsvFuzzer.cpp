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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t piece = fuzz::TakeShortReadKnob(input);
  const std::string bytes = input.Rest();
  testing::PieceSource source(bytes, piece);
  fuzz::ToldEvents events;
  cli::ReadApplyCsv(source, events);
  // Each thing told takes a byte of the input at least (a field its comma), but for the last
  // field of a row, and "holds no CSV" or a header's "file: missing".
  const std::string& last = fuzz::RequireAsModel(events.Told, fuzz::ModelApplyCsv(bytes), bytes.size(), 2);
  fuzz::Require(last.empty() || last.find("not valid CSV: ") != std::string::npos,
                "the reading ends with the fault of the CSV");
  return 0;
}
