// Arbitrary bytes through the header inspection: it may fail with a message, never crash,
// hang, leak, or size anything by a length the file declares; and it lists the chunks, finds
// the designated one and the stream's start as the plain walk of one chunk after another does.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "fuzz/Require.h"
#include "fuzz/RewriteModel.h"
#include "tests/support/MemoryFile.h"
#include "vqf/CodePage.h"
#include "vqf/HeaderSummary.h"

using namespace belvane;

namespace {

std::string ExpectedPointer(const fuzz::ModelHeader& header, const std::string& bytes) {
  const std::int64_t designated = std::int64_t{header.headerSize} + kChunksOffset;
  if (designated < kChunksOffset || designated + 4 > static_cast<std::int64_t>(bytes.size())) return {};
  for (const auto& chunk : header.chunks)
    if (chunk.offset == designated) return CutAtZero(ToString(chunk.id));
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t maxChunk = fuzz::TakeShortReadKnob(input);
  const std::string bytes = input.Rest();
  MemoryFile file(bytes, maxChunk);
  HeaderSummary summary;
  bool clean = true;
  try {
    InspectHeader(file, summary);
  } catch (const Error&) {
    clean = false;
  }
  for (TagIndex tag = 0; tag < kTagCount; ++tag)
    fuzz::Require(summary.Text(tag).size() <= size, "a text is never longer than the file");

  const fuzz::ModelHeader model = fuzz::WalkAll(bytes);
  const std::vector<ChunkEntry> listed = fuzz::ListedChunks(model);
  fuzz::Require(summary.Chunks.size() <= listed.size(),
                "no chunk is listed that the plain walk does not meet");
  for (std::size_t i = 0; i < summary.Chunks.size(); ++i)
    fuzz::Require(summary.Chunks[i] == listed[i], "the chunks are listed as the plain walk meets them");
  if (!clean) return 0;
  fuzz::Require(model.reachesData, "a header that inspects cleanly reaches DATA");
  fuzz::Require(summary.Chunks == listed, "a clean inspection lists every chunk up to DATA");
  fuzz::Require(summary.StreamStart == model.streamStart, "the stream starts after the DATA head");
  fuzz::Require(summary.HeaderPtr == ExpectedPointer(model, bytes), "the designated chunk is found");
  return 0;
}
