/*
 * Walks a VQF file's chunks from the preamble to "DATA", filling a summary as values turn up, and
 * derives figures from it afterwards. The walk lists each chunk by its head first, then reads the
 * payload where the chunk is "COMM" or a known tag. An exception ends it early and leaves in place
 * what was already filled. The later figures come from the stored numbers, not from the display
 * texts, and give nothing where those numbers do not suffice.
 */
#include "vqf/HeaderSummary.h"

#include <climits>
#include <cstdint>

#include "vqf/ChunkWalk.h"
#include "vqf/CodePage.h"

namespace belvane {
namespace {

inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kIntegerOverflow = "Integer overflow";

// The window's five tags, by their rows.
constexpr std::array<std::string HeaderSummary::*, kWindowTagCount> kWindowTexts{
    &HeaderSummary::Title, &HeaderSummary::Author, &HeaderSummary::Copyright, &HeaderSummary::Comment,
    &HeaderSummary::FileName};
static_assert(kFileNameTag == 4, "the file name is the last of the window's tags");

// Zero and negative counts fall through to the last case, so 0 gives "Multi (0) ".
std::string ChannelsText(std::int32_t channels) {
  const std::string count = std::to_string(channels);
  if (count == "1") return "Mono (" + count + ") ";
  if (count == "2") return "Stereo (" + count + ") ";
  return "Multi (" + count + ") ";
}

// Both checks must precede the division, which C++ leaves undefined for a zero divisor and for
// INT32_MIN / -1, whose quotient 2147483648 does not fit. Otherwise it truncates: 95 over 2
// channels gives 47.
std::int32_t PerChannel(std::int32_t bitRate, std::int32_t channels) {
  if (channels == 0) throw Error(kDivisionByZero);
  if (bitRate == INT32_MIN && channels == -1) throw Error(kIntegerOverflow);
  return bitRate / channels;
}

constexpr std::size_t kMagicSize = 4;

// Channel mode plus one, wrapping like the 32-bit field it came from.
std::int32_t ChannelCount(std::int32_t mode) {
  // Adding as unsigned keeps the wrap defined: a stored 0x7FFFFFFF becomes INT32_MIN, and -1
  // becomes 0, which PerChannel refuses.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(mode) + 1u);
}

// Needs four bytes from `at` on. Each goes through unsigned char, since a byte of 0x80 or more
// could otherwise be sign-extended and spoil the bits above it: 00 00 01 80 must give 384.
std::int32_t BigEndianAt(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return static_cast<std::int32_t>(value);
}

// The three fields are the 12 bytes after the length field, even where the chunk is shorter.
void ReadStreamParameters(std::string_view fields, HeaderSummary& summary) {
  const StreamNumbers numbers{BigEndianAt(fields, 0), BigEndianAt(fields, 4), BigEndianAt(fields, 8)};
  // Kept before PerChannel can throw, so a channel count of 0 still leaves the raw numbers and the
  // channel text, though not the two texts after them.
  summary.Comm = numbers;
  const std::int32_t channels = ChannelCount(numbers.ChannelMode);
  summary.Channels = ChannelsText(channels);
  summary.KbpsPerChannel = std::to_string(PerChannel(numbers.BitRate, channels)) + " ";
  summary.SampleRate = std::to_string(numbers.SampleRate) + " ";
}

void NoteChunk(HeaderSummary& summary, const ChunkStep& step, std::int32_t length) {
  if (summary.Chunks.size() < kChunkListLimit) {
    summary.Chunks.push_back({step.Id, step.Offset, length, step.Count});
  } else {
    summary.ChunksCut = true;
  }
}

void Walk(File& file, HeaderSummary& summary) {
  ChunkWalk walk(file);
  summary.FileSize = walk.FileSize();
  summary.Preamble = walk.Preamble();
  for (;;) {
    const ChunkStep step = walk.NextId();
    if (step.Designated) summary.HeaderPtr = CutAtZero(ToString(step.Id));
    const std::int32_t length = walk.ReadLength();
    // Noted before the payload is read, so a chunk whose payload cannot be read is still in the
    // list.
    NoteChunk(summary, step, length);
    if (step.Id == kCommId) ReadStreamParameters(walk.Following(12), summary);
    if (step.Id == kDataId) {
      // An ID at offset 100 puts the stream at 108. Reaching "DATA" is the loop's only way out
      // besides an exception.
      summary.StreamStart = step.Offset + kChunkHeadSize;
      return;
    }
    if (const std::optional<TagIndex> tag = TagIndexOf(step.Id)) {
      // A negative length reads nothing: the walk goes on right after the length field.
      walk.ReadText(length, summary.Text(*tag));
      // Set only after the read succeeded, and also for an empty text, which is how an empty tag
      // differs from a missing one.
      summary.SetHeld(*tag);
    }
  }
}

}  // namespace

// The extra texts start where the window's rows end, so row kWindowTagCount is ExtraTexts[0].
// `tag` must be below kTagCount, as no range is checked here.
const std::string& HeaderSummary::Text(TagIndex tag) const {
  if (ShownInWindow(tag)) return this->*kWindowTexts[tag];
  return ExtraTexts[tag - kWindowTagCount];
}

std::string& HeaderSummary::Text(TagIndex tag) {
  if (ShownInWindow(tag)) return this->*kWindowTexts[tag];
  return ExtraTexts[tag - kWindowTagCount];
}

// For the file name HasFileChunk alone decides; the Held entry SetHeld also sets for that row is
// not consulted.
bool HeaderSummary::Holds(TagIndex tag) const { return tag == kFileNameTag ? HasFileChunk : Held[tag]; }

void HeaderSummary::SetHeld(TagIndex tag) {
  if (tag == kFileNameTag) HasFileChunk = true;
  Held[tag] = true;
}

// Each field is reset by hand to keep the strings' and the list's capacity, so a field added to
// the summary must be reset here too, or one file's value shows up in the next.
void HeaderSummary::Clear() {
  for (TagIndex tag = 0; tag < kTagCount; ++tag) Text(tag).clear();
  HasFileChunk = false;
  for (std::string* text : {&HeaderPtr, &Channels, &KbpsPerChannel, &SampleRate, &Preamble}) text->clear();
  Held = {};
  Comm.reset();
  FileSize = 0;
  StreamStart.reset();
  Chunks.clear();
  ChunksCut = false;
}

std::optional<std::int32_t> ChannelCountOf(const HeaderSummary& summary) {
  if (!summary.Comm) return std::nullopt;
  return ChannelCount(summary.Comm->ChannelMode);
}

std::optional<std::int32_t> KbpsPerChannelOf(const HeaderSummary& summary) {
  const std::optional<std::int32_t> channels = ChannelCountOf(summary);
  if (!channels) return std::nullopt;
  // The division that stops a walk with an error only leaves this figure out.
  try {
    return PerChannel(summary.Comm->BitRate, *channels);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<std::int64_t> SampleRateHzOf(const HeaderSummary& summary) {
  if (!summary.Comm) return std::nullopt;
  // The field holds whole kHz: 11, 22 and 44 stand for the rates of the CD's family.
  switch (const std::int64_t rate = summary.Comm->SampleRate) {
    case 11:
      return 11025;
    case 22:
      return 22050;
    case 44:
      return 44100;
    default:
      return rate * 1000;
  }
}

std::optional<double> DurationOf(const HeaderSummary& summary) {
  if (!summary.Comm || summary.Comm->BitRate <= 0 || !summary.StreamStart) return std::nullopt;
  // With 1,200,000 bytes after the stream's start and a bit rate of 96, this is 9,600,000 bits
  // over 96,000 a second, or 100 seconds.
  const auto streamBits = static_cast<double>(summary.FileSize - *summary.StreamStart) * 8;
  return streamBits / (static_cast<double>(summary.Comm->BitRate) * 1000);
}

std::optional<std::string_view> VersionOf(const HeaderSummary& summary) {
  if (static_cast<std::int64_t>(summary.Preamble.size()) < kPreambleSize) return std::nullopt;
  // The view points into the summary's own preamble, so it must not outlive the summary or a
  // change to that string.
  return std::string_view(summary.Preamble).substr(kMagicSize);
}

void InspectHeader(File& file, HeaderSummary& summary) { Walk(file, summary); }

void InspectHeader(const Place& path, HeaderSummary& summary, FileSystem& fileSystem) {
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
