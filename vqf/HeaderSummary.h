#pragma once
// Reading one file's header into what the window and `belvane-cli show` display.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/File.h"
#include "io/FileSystem.h"
#include "io/IoError.h"
#include "vqf/Layout.h"
#include "vqf/TagTable.h"

namespace belvane {

// The three numbers at the start of a "COMM" chunk, as stored.
struct StreamNumbers {
  std::int32_t ChannelMode = 0;  // channels minus one
  std::int32_t BitRate = 0;      // kbit/s, all channels together
  std::int32_t SampleRate = 0;   // kHz
  bool operator==(const StreamNumbers&) const = default;
};

// One entry of the chunk list: a chunk, or a run of empty chunks (ID and length all zero
// bytes) counted in one entry, so the list stays small whatever the file holds.
struct ChunkEntry {
  ChunkId Id{};
  std::int64_t Offset = 0;  // of the ID, the first one in a run
  std::int32_t Length = 0;  // the length field as stored
  std::uint64_t Count = 1;  // chunks in a run
  bool operator==(const ChunkEntry&) const = default;
};

// The list ends after this many entries; the walk itself goes on.
inline constexpr std::size_t kChunkListLimit = 65536;

// Every text is the file's bytes as they stand (code page, zero bytes and all).
struct HeaderSummary {
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string FileName;
  bool HasFileChunk = false;
  std::string HeaderPtr;
  std::string Channels;
  std::string KbpsPerChannel;
  std::string SampleRate;

  // The tags after the window's five, in the table's order; reached through Text().
  std::array<std::string, kExtraTagCount> ExtraTexts;
  // Which tags the file holds a chunk of, by row; the file name's is HasFileChunk.
  std::array<bool, kTagCount> Held{};

  // What else the walk met.
  std::optional<StreamNumbers> Comm;  // of the last "COMM"
  std::string Preamble;               // the first 12 bytes, once read
  std::int64_t FileSize = 0;
  std::optional<std::int64_t> StreamStart;  // right after the "DATA" length field
  std::vector<ChunkEntry> Chunks;           // up to and including "DATA"
  // The list stopped at kChunkListLimit with more entries to come.
  bool ChunksCut = false;

  // The text of the tag in row `tag` of the tag table: empty while the file holds none.
  const std::string& Text(TagIndex tag) const;
  std::string& Text(TagIndex tag);
  bool Holds(TagIndex tag) const;
  void SetHeld(TagIndex tag);
  // As a new summary, but the texts and the chunk list keep their room, so a summary used
  // for file after file allocates almost nothing.
  void Clear();
};

// The stream's figures as numbers, from the last "COMM"'s fields as stored; nothing without
// one, or where a figure cannot be had from them.
// C: the channel mode plus one, wrapping like the 32-bit field.
std::optional<std::int32_t> ChannelCountOf(const HeaderSummary& summary);
// R / C truncated toward zero, as KbpsPerChannel shows it; nothing when C is 0 or the
// quotient does not fit.
std::optional<std::int32_t> KbpsPerChannelOf(const HeaderSummary& summary);
// In Hz: a stored 11, 22 or 44 (kHz) is 11025, 22050 or 44100, any other K is K × 1000.
std::optional<std::int64_t> SampleRateHzOf(const HeaderSummary& summary);
// In seconds: the bytes after "DATA"'s length field to the end of the file, at R kbit/s;
// nothing when R is not positive or the walk did not reach "DATA".
std::optional<double> DurationOf(const HeaderSummary& summary);
// The preamble after its first four bytes ("97012000" after "TWIN"), as stored; nothing while
// the preamble was not read.
std::optional<std::string_view> VersionOf(const HeaderSummary& summary);

// Fills `summary` field by field as the walk finds each value; on failure raises and keeps
// what was filled: an IoError, or an Error for a bit rate per channel that cannot be worked
// out (a channel count of 0, or a quotient that does not fit). Opens `path` read-only and
// closes it on every path.
void InspectHeader(const Place& path, HeaderSummary& summary, FileSystem& fileSystem = RealFileSystem());
// The walk itself over an open file, whatever its position.
void InspectHeader(File& file, HeaderSummary& summary);

}  // namespace belvane
