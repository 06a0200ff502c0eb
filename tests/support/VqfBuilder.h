#pragma once
// Builds VQF files byte by byte for tests: preamble, header size, chunks, stream.
#include <cstdint>
#include <string>
#include <vector>

namespace belvane::testing {

std::string BigEndian32(std::uint32_t value);

struct Chunk {
  std::string id;       // four bytes
  std::string payload;  // as stored
  // When set, written instead of payload.size(): for lying or hostile lengths.
  bool overrideLength = false;
  std::uint32_t length = 0;
};

// The twelve payload bytes of a COMM chunk: channel mode, bit rate, sampling rate.
std::string CommPayload(std::int32_t channelMode, std::int32_t bitRate, std::int32_t sampleRate);

class VqfBuilder {
 public:
  VqfBuilder& Preamble(std::string twelveBytes);
  VqfBuilder& Add(std::string id, std::string payload);
  VqfBuilder& AddWithLength(std::string id, std::string payload, std::uint32_t length);
  VqfBuilder& Comm(std::int32_t channelMode, std::int32_t bitRate, std::int32_t sampleRate);
  // Ends the header with DATA (length field as given) and the stream bytes.
  VqfBuilder& Data(std::string stream, std::uint32_t dataLength = 0);
  // Header size: when not set, it designates the DATA chunk.
  VqfBuilder& HeaderSize(std::uint32_t value);
  VqfBuilder& HeaderPointsAt(std::size_t chunkIndex);

  // Offset of chunk `index`'s ID in the built file.
  std::size_t OffsetOf(std::size_t index) const;
  std::string Build() const;

 private:
  std::string preamble_ = std::string("TWIN97012000", 12);
  std::vector<Chunk> chunks_;
  bool hasData_ = false;
  std::uint32_t dataLength_ = 0;
  std::string stream_;
  bool headerSizeSet_ = false;
  std::uint32_t headerSize_ = 0;
  bool pointAtIndex_ = false;
  std::size_t pointIndex_ = 0;
};

// A typical header before "DATA": COMM stereo 96 kbit/s 44 kHz and all five tags.
VqfBuilder SampleTags(const std::string& title = "Title");
// A typical well-formed file: those chunks and a small stream.
std::string SampleVqf(const std::string& title = "Title", std::size_t streamBytes = 1000);

// Deterministic pseudo-random bytes.
std::string PatternBytes(std::size_t count, std::uint32_t seed = 1);

}  // namespace belvane::testing
