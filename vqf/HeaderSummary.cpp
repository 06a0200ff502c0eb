#include "vqf/HeaderSummary.h"

#include <climits>
#include <cstdint>

#include "vqf/CodePage.h"
#include "vqf/Fields.h"
#include "vqf/Layout.h"

namespace belvane {
namespace {

inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kIntegerOverflow = "Integer overflow";

std::string ChannelsText(std::int32_t channels) {
  const std::string count = std::to_string(channels);
  if (count == "1") return "Mono (" + count + ") ";
  if (count == "2") return "Stereo (" + count + ") ";
  return "Multi (" + count + ") ";
}

std::int32_t PerChannel(std::int32_t bitRate, std::int32_t channels) {
  if (channels == 0) throw Error(kDivisionByZero);
  if (bitRate == INT32_MIN && channels == -1) throw Error(kIntegerOverflow);
  return bitRate / channels;
}

// Channel mode plus one, wrapping like the 32-bit field it came from.
std::int32_t ChannelCount(std::int32_t mode) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(mode) + 1u);
}

void ReadStreamParameters(File& file, HeaderSummary& summary) {
  const std::int32_t mode = ReadLen(file);
  const std::int32_t bitRate = ReadLen(file);
  const std::int32_t sampleRate = ReadLen(file);
  const std::int32_t channels = ChannelCount(mode);
  summary.Channels = ChannelsText(channels);
  summary.KbpsPerChannel = std::to_string(PerChannel(bitRate, channels)) + " ";
  summary.SampleRate = std::to_string(sampleRate) + " ";
}

std::string* TagField(const ChunkId& id, HeaderSummary& summary) {
  if (id == kNameId) return &summary.Title;
  if (id == kAuthId) return &summary.Author;
  if (id == kCopyrightId) return &summary.Copyright;
  if (id == kCommentId) return &summary.Comment;
  if (id == kFileId) return &summary.FileName;
  return nullptr;
}

}  // namespace

void InspectHeader(File& file, HeaderSummary& summary) {
  file.Seek(kHeaderSizeOffset);
  const std::int64_t designatedIdEnd = std::int64_t{ReadLen(file)} + kDesignatedIdEnd;
  for (;;) {
    const ChunkId id = ReadInfo(file);
    if (file.Position() == designatedIdEnd) summary.HeaderPtr = CutAtZero(ToString(id));
    const std::int32_t length = ReadLen(file);
    if (id == kCommId) {
      const std::int64_t payloadStart = file.Position();
      ReadStreamParameters(file, summary);
      file.Seek(payloadStart);
    }
    if (id == kDataId) return;
    if (std::string* field = TagField(id, summary)) {
      // A negative length reads nothing: the walk goes on right after the length field.
      *field = ReadLine(file, length);
      if (id == kFileId) summary.HasFileChunk = true;
    } else {
      file.Seek(file.Position() + ForwardDistance(length));
    }
  }
}

void InspectHeader(const std::string& path, HeaderSummary& summary, FileSystem& fileSystem) {
  FilePtr file = fileSystem.OpenReadOnly(path);
  try {
    InspectHeader(*file, summary);
  } catch (...) {
    // Destruction closes quietly, so the walk's own error is the one that surfaces.
    file.reset();
    throw;
  }
  file->Close();
}

}  // namespace belvane
