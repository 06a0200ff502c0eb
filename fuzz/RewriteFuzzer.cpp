// Arbitrary bytes rewritten with edits taken from the input. The rewrite must succeed
// exactly when the source reaches "DATA", write what the plain model says, and the result
// must read back with the new tags.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/Require.h"
#include "fuzz/RewriteModel.h"
#include "io/IoError.h"
#include "tests/support/MemoryFile.h"
#include "vqf/HeaderSummary.h"
#include "vqf/Rewrite.h"

using namespace belvane;

namespace {

bool HasComm(const std::string& bytes) {
  const auto header = fuzz::WalkModel(bytes);
  if (!header) return false;
  for (const auto& chunk : header->chunks)
    if (chunk.id == kCommId) return true;
  return false;
}

void RequireReadsBack(const std::string& written, const TagEdits& edits, std::size_t maxChunk) {
  MemoryFile file(written, maxChunk);
  HeaderSummary summary;
  try {
    InspectHeader(file, summary);
  } catch (const Error&) {
    // Only a "COMM" whose numbers cannot be shown may stop the walk short of the tags.
    fuzz::Require(HasComm(written), "a rewritten file without COMM inspects cleanly");
    return;
  }
  // The search that set the header size walked the new header as the inspection walks it,
  // so the chunk it chose is the one the inspection shows.
  std::size_t designated = 0;
  for (std::int64_t i = kHeaderSizeOffset; i < kChunksOffset; ++i)
    designated = (designated << 8) | static_cast<unsigned char>(written[static_cast<std::size_t>(i)]);
  designated += kChunksOffset;
  const std::string pointer = written.substr(designated, 4);
  fuzz::Require(summary.HeaderPtr == pointer.substr(0, pointer.find('\0')), "the header pointer reads back");
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const TagEditView edit = edits.Of(tag);
    if (!edit.Change) continue;
    fuzz::Require(summary.Holds(tag) == edit.WritesChunk, "a changed tag is written or dropped as asked");
    if (edit.WritesChunk) fuzz::Require(summary.Text(tag) == *edit.Text, "the new text reads back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t maxChunk = fuzz::TakeShortReadKnob(input);
  const TagEdits edits = fuzz::TakeTagEdits(input);
  const std::string bytes = input.Rest();
  const auto expected = fuzz::ExpectedRewrite(bytes, edits);

  MemoryFile source(bytes, maxChunk);
  MemoryFile temp;
  try {
    RewriteHeader(source, temp, edits,
                  [](int percent) { fuzz::Require(percent >= 0, "progress is never negative"); });
  } catch (const IoError& error) {
    fuzz::Require(!expected, "a source that reaches DATA is rewritten");
    fuzz::Require(std::string(error.what()) == messages::kReadBeyondEnd,
                  "a short header fails as read beyond end");
    fuzz::Require(source.Bytes() == bytes, "the source is never changed");
    return 0;
  }
  fuzz::Require(expected.has_value(), "a source that never reaches DATA fails");
  fuzz::Require(temp.Bytes() == *expected, "the rewrite writes the expected bytes, stream unchanged");
  fuzz::Require(source.Bytes() == bytes, "the source is never changed");
  RequireReadsBack(temp.Bytes(), edits, maxChunk);
  return 0;
}
