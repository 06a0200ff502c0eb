/*
 * Assembles a VQF file in memory: preamble, big-endian header size, chunks in the order they were
 * added, then DATA if asked for. The setters only store their values and return the builder for
 * chaining, and Build lays out the bytes without changing it. Values are not checked, so malformed
 * files can be built too.
 */
#include "tests/support/VqfBuilder.h"

namespace belvane::testing {

std::string BigEndian32(std::uint32_t value) {
  std::string bytes(4, '\0');
  // The shift goes 24, 16, 8, 0, so the highest byte comes first: 44 gives 00 00 00 2C.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (24 - 8 * i));
  return bytes;
}

std::string CommPayload(std::int32_t channelMode, std::int32_t bitRate, std::int32_t sampleRate) {
  return BigEndian32(static_cast<std::uint32_t>(channelMode)) +
         BigEndian32(static_cast<std::uint32_t>(bitRate)) +
         BigEndian32(static_cast<std::uint32_t>(sampleRate));
}

VqfBuilder& VqfBuilder::Preamble(std::string twelveBytes) {
  preamble_ = std::move(twelveBytes);
  return *this;
}

VqfBuilder& VqfBuilder::Add(std::string id, std::string payload) {
  chunks_.push_back({std::move(id), std::move(payload)});
  return *this;
}

VqfBuilder& VqfBuilder::AddWithLength(std::string id, std::string payload, std::uint32_t length) {
  chunks_.push_back({std::move(id), std::move(payload), true, length});
  return *this;
}

VqfBuilder& VqfBuilder::Comm(std::int32_t channelMode, std::int32_t bitRate, std::int32_t sampleRate) {
  return Add("COMM", CommPayload(channelMode, bitRate, sampleRate));
}

VqfBuilder& VqfBuilder::Data(std::string stream, std::uint32_t dataLength) {
  hasData_ = true;
  stream_ = std::move(stream);
  dataLength_ = dataLength;
  return *this;
}

VqfBuilder& VqfBuilder::HeaderSize(std::uint32_t value) {
  headerSizeSet_ = true;
  headerSize_ = value;
  return *this;
}

VqfBuilder& VqfBuilder::HeaderPointsAt(std::size_t chunkIndex) {
  pointAtIndex_ = true;
  pointIndex_ = chunkIndex;
  return *this;
}

std::size_t VqfBuilder::OffsetOf(std::size_t index) const {
  // The preamble's twelve bytes and the size field's four come first; each chunk then adds eight
  // for ID and length. After COMM, chunk 1 starts at 16 + 8 + 12 = 36.
  std::size_t offset = 16;
  for (std::size_t i = 0; i < index && i < chunks_.size(); ++i) offset += 8 + chunks_[i].payload.size();
  return offset;
}

std::string VqfBuilder::Build() const {
  std::uint32_t headerSize = static_cast<std::uint32_t>(OffsetOf(chunks_.size()) - 16);
  if (pointAtIndex_) headerSize = static_cast<std::uint32_t>(OffsetOf(pointIndex_) - 16);
  // Comes last, so an explicit size wins over HeaderPointsAt whichever was called first.
  if (headerSizeSet_) headerSize = headerSize_;
  std::string out = preamble_ + BigEndian32(headerSize);
  for (const auto& chunk : chunks_) {
    // An overridden length changes this field alone; the whole payload is still written, so
    // OffsetOf stays right.
    const auto length =
        chunk.overrideLength ? chunk.length : static_cast<std::uint32_t>(chunk.payload.size());
    out += chunk.id + BigEndian32(length) + chunk.payload;
  }
  if (hasData_) out += "DATA" + BigEndian32(dataLength_) + stream_;
  return out;
}

VqfBuilder SampleTags(const std::string& title) {
  return VqfBuilder()
      .Comm(1, 96, 44)
      .Add("NAME", title)
      .Add("AUTH", "Author")
      .Add("(c) ", "Copyright")
      .Add("COMT", "Line one\r\nLine two")
      .Add("FILE", "song.vqf");
}

std::string SampleVqf(const std::string& title, std::size_t streamBytes) {
  return SampleTags(title).Data(PatternBytes(streamBytes), static_cast<std::uint32_t>(streamBytes)).Build();
}

std::string PatternBytes(std::size_t count, std::uint32_t seed) {
  std::string bytes(count, '\0');
  // The added 1 keeps seed 0 from giving state 0, which the shifts and XORs below would never
  // leave.
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

}  // namespace belvane::testing
