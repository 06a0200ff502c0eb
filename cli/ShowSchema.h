#pragma once
// Every key `show` prints for a file and `apply` reads back, one row each, in the order
// docs/json.md gives: its name, its value (whose type is the key's kind) and what apply does
// with it. Every output form (JSON, JSON Lines, CSV, a template), apply's reading and its
// comparison with a file, and the dry runs' list of changes loop over kShowKeys, so a key is
// added by adding its row, and the checks below hold the table together at compile time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/ShownTags.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"

namespace belvane::cli {

// One file as show reports it: the path as named (bytes, not necessarily UTF-8), what its
// reading found, and the message the reading stopped with.
struct ShownFile {
  const std::string& File;
  bool FileIsUtf8;
  const HeaderSummary& Summary;
  const std::optional<std::string>& Error;
};

// The values of a key, one type for each kind of key.
// The path as named.
struct PathValue {
  const std::string& Bytes;
};
// The path's exact bytes, printed only for a path that is not UTF-8 (Present).
struct PathBytesValue {
  const std::string& Bytes;
  bool Present;
};
// A text every object has, in the code page.
struct TextValue {
  std::string_view Bytes;
};
// A tag's text in the code page, left out (null to apply) when the file holds none.
struct HeldTextValue {
  const std::string* Bytes;
};
// A text in the code page, or null.
struct MaybeTextValue {
  std::optional<std::string_view> Bytes;
};
struct FlagValue {
  bool Value;
};
// A whole number, or null.
struct IntegerValue {
  std::optional<std::int64_t> Value;
};
// A number of seconds, or null.
struct SecondsValue {
  std::optional<double> Value;
};
struct ChunksValue {
  const std::vector<ChunkEntry>& Chunks;
};
// Null, or the message the reading stopped with.
struct MessageValue {
  const std::optional<std::string>& Message;
};

// How a key's value is had from a file; the alternative a row holds is its kind. A tag's key
// is handed its row in the tag table.
template <class Value>
using ValueOf = Value (*)(const ShownFile& file, TagIndex tag);
using KeyValue =
    std::variant<ValueOf<PathValue>, ValueOf<PathBytesValue>, ValueOf<TextValue>, ValueOf<HeldTextValue>,
                 ValueOf<MaybeTextValue>, ValueOf<FlagValue>, ValueOf<IntegerValue>, ValueOf<SecondsValue>,
                 ValueOf<ChunksValue>, ValueOf<MessageValue>>;
// The kinds, in the order of KeyValue's alternatives.
enum class ValueKind { Path, PathBytes, Text, HeldText, MaybeText, Flag, Integer, Seconds, Chunks, Message };
static_assert(std::variant_size_v<KeyValue> == static_cast<std::size_t>(ValueKind::Message) + 1);

// What apply does with a key of an object.
enum class ApplyUse {
  // Names the file the object is for: as text, or as its exact bytes, preferred.
  NamesFile,
  NamesFileBytes,
  // What apply writes where it differs from the file's.
  WritesTag,
  WritesFileChunk,
  WritesHeaderPtr,
  // No tag write changes it, so a file that shows another value is not the object's file,
  // or no longer as it was, and is refused.
  Compared,
  // Changes with every tag write, so it cannot tell whether an object is a file's: apply
  // passes over it, whatever it holds.
  Ignored,
};

struct ShowKey {
  std::string_view Name;
  ApplyUse Use;
  KeyValue Value;
  TagIndex Tag = 0;  // for WritesTag

  constexpr ValueKind Kind() const { return static_cast<ValueKind>(Value.index()); }
  constexpr bool Writes() const {
    return Use == ApplyUse::WritesTag || Use == ApplyUse::WritesFileChunk || Use == ApplyUse::WritesHeaderPtr;
  }
};

namespace keys {

inline PathValue File(const ShownFile& file, TagIndex) { return {file.File}; }
inline PathBytesValue FileBytes(const ShownFile& file, TagIndex) { return {file.File, !file.FileIsUtf8}; }
// The window's five always, as the window shows them, empty or not.
inline TextValue WindowTag(const ShownFile& file, TagIndex tag) { return {file.Summary.Text(tag)}; }
inline HeldTextValue FurtherTag(const ShownFile& file, TagIndex tag) {
  return {PrintsTag(file.Summary, tag) ? &file.Summary.Text(tag) : nullptr};
}
inline FlagValue HasFileChunk(const ShownFile& file, TagIndex) { return {file.Summary.Holds(kFileNameTag)}; }
inline TextValue HeaderPtr(const ShownFile& file, TagIndex) { return {file.Summary.HeaderPtr}; }
inline MaybeTextValue Version(const ShownFile& file, TagIndex) { return {VersionOf(file.Summary)}; }
inline IntegerValue Channels(const ShownFile& file, TagIndex) { return {ChannelCountOf(file.Summary)}; }
inline IntegerValue BitRate(const ShownFile& file, TagIndex) {
  const std::optional<StreamNumbers>& comm = file.Summary.Comm;
  return {comm ? std::optional<std::int64_t>(comm->BitRate) : std::nullopt};
}
inline IntegerValue KbpsPerChannel(const ShownFile& file, TagIndex) {
  return {KbpsPerChannelOf(file.Summary)};
}
inline IntegerValue SampleRate(const ShownFile& file, TagIndex) { return {SampleRateHzOf(file.Summary)}; }
inline SecondsValue Duration(const ShownFile& file, TagIndex) { return {DurationOf(file.Summary)}; }
inline ChunksValue Chunks(const ShownFile& file, TagIndex) { return {file.Summary.Chunks}; }
inline FlagValue ChunksCut(const ShownFile& file, TagIndex) { return {file.Summary.ChunksCut}; }
inline MessageValue Error(const ShownFile& file, TagIndex) { return {file.Error}; }

}  // namespace keys

inline constexpr std::size_t kShowKeyCount = kTagCount + 13;

// The tags come from the tag table, in its order, the stored name followed by whether the
// file holds its chunk.
inline constexpr std::array<ShowKey, kShowKeyCount> kShowKeys = [] {
  std::array<ShowKey, kShowKeyCount> rows{};
  std::size_t at = 0;
  rows[at++] = {"file", ApplyUse::NamesFile, &keys::File};
  rows[at++] = {"file_base64", ApplyUse::NamesFileBytes, &keys::FileBytes};
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const KeyValue value = ShownInWindow(tag) ? KeyValue(&keys::WindowTag) : KeyValue(&keys::FurtherTag);
    rows[at++] = {kTagTable[tag].Key, ApplyUse::WritesTag, value, tag};
    if (tag == kFileNameTag) rows[at++] = {"has_file_chunk", ApplyUse::WritesFileChunk, &keys::HasFileChunk};
  }
  rows[at++] = {"header_ptr", ApplyUse::WritesHeaderPtr, &keys::HeaderPtr};
  rows[at++] = {"version", ApplyUse::Compared, &keys::Version};
  rows[at++] = {"channels", ApplyUse::Compared, &keys::Channels};
  rows[at++] = {"bitrate_kbps", ApplyUse::Compared, &keys::BitRate};
  rows[at++] = {"kbps_per_channel", ApplyUse::Compared, &keys::KbpsPerChannel};
  rows[at++] = {"sample_rate", ApplyUse::Compared, &keys::SampleRate};
  rows[at++] = {"duration", ApplyUse::Compared, &keys::Duration};
  rows[at++] = {"chunks", ApplyUse::Ignored, &keys::Chunks};
  rows[at++] = {"chunks_cut", ApplyUse::Ignored, &keys::ChunksCut};
  rows[at++] = {"error", ApplyUse::Compared, &keys::Error};
  return rows;
}();

// Calls `visit(key, value)` for each key in order, `value` of the key's kind. Unrolled at
// compile time, so each key costs its value alone.
template <class Visitor>
void VisitFields(const ShownFile& file, Visitor& visit) {
  [&]<std::size_t... Row>(std::index_sequence<Row...>) {
    (visit(kShowKeys[Row],
           std::get<kShowKeys[Row].Value.index()>(kShowKeys[Row].Value)(file, kShowKeys[Row].Tag)),
     ...);
  }
  (std::make_index_sequence<kShowKeyCount>());
}

// The row of `key`, one of kShowKeys.
inline std::size_t RowOf(const ShowKey& key) { return static_cast<std::size_t>(&key - kShowKeys.data()); }

// The first key for `use`: the one, for a use only one key has.
constexpr const ShowKey& KeyOfUse(ApplyUse use) {
  for (const ShowKey& key : kShowKeys)
    if (key.Use == use) return key;
  return kShowKeys.front();
}

// The row of the first key of `kind`: the one, for the message a reading stopped with.
constexpr std::size_t RowOfKind(ValueKind kind) {
  for (std::size_t row = 0; row < kShowKeyCount; ++row)
    if (kShowKeys[row].Kind() == kind) return row;
  return kShowKeyCount;
}

// Every key's name, in order: the CSV's columns.
std::vector<std::string_view> ShowKeyNames();
// The row of the key named `name`; nothing for a name that is none.
std::optional<std::size_t> ShowKeyRow(std::string_view name);
// The names joined as a message lists them.
std::string ShowKeyList();

namespace detail {

constexpr std::size_t CountOf(ApplyUse use) {
  std::size_t count = 0;
  for (const ShowKey& key : kShowKeys) count += key.Use == use ? 1 : 0;
  return count;
}

constexpr std::size_t CountOf(ValueKind kind) {
  std::size_t count = 0;
  for (const ShowKey& key : kShowKeys) count += key.Kind() == kind ? 1 : 0;
  return count;
}

constexpr bool EveryNameOnce() {
  for (std::size_t a = 0; a < kShowKeyCount; ++a)
    for (std::size_t b = a + 1; b < kShowKeyCount; ++b)
      if (kShowKeys[a].Name == kShowKeys[b].Name || kShowKeys[a].Name.empty()) return false;
  return true;
}

// Each tag once, in the table's order, by its own key.
constexpr bool TagsAsTheTable() {
  TagIndex next = 0;
  for (const ShowKey& key : kShowKeys) {
    if (key.Use != ApplyUse::WritesTag) continue;
    if (key.Tag != next || key.Name != kTagTable[next].Key) return false;
    ++next;
  }
  return next == kTagCount;
}

// Each use takes the kinds it can read.
constexpr bool KindsFitUses() {
  for (const ShowKey& key : kShowKeys) {
    const ValueKind kind = key.Kind();
    bool fits = true;
    switch (key.Use) {
      case ApplyUse::NamesFile:
        fits = kind == ValueKind::Path;
        break;
      case ApplyUse::NamesFileBytes:
        fits = kind == ValueKind::PathBytes;
        break;
      case ApplyUse::WritesTag:
        fits = kind == (ShownInWindow(key.Tag) ? ValueKind::Text : ValueKind::HeldText);
        break;
      case ApplyUse::WritesFileChunk:
        fits = kind == ValueKind::Flag;
        break;
      case ApplyUse::WritesHeaderPtr:
        fits = kind == ValueKind::Text;
        break;
      case ApplyUse::Compared:
        fits = kind == ValueKind::Text || kind == ValueKind::MaybeText || kind == ValueKind::Flag ||
               kind == ValueKind::Integer || kind == ValueKind::Seconds || kind == ValueKind::Message;
        break;
      case ApplyUse::Ignored:
        break;
    }
    if (!fits) return false;
  }
  return true;
}

static_assert(EveryNameOnce(), "each key has a name of its own");
static_assert(TagsAsTheTable(), "every tag is a key, in the tag table's order");
static_assert(CountOf(ApplyUse::NamesFile) == 1 && CountOf(ApplyUse::NamesFileBytes) == 1 &&
                  CountOf(ApplyUse::WritesFileChunk) == 1 && CountOf(ApplyUse::WritesHeaderPtr) == 1,
              "one key names the file, one its bytes, one the file chunk, one the header pointer");
static_assert(KindsFitUses(), "apply can read each key for what it does with it");
static_assert(CountOf(ValueKind::Message) == 1, "one key holds the message a reading stopped with");
// apply notes the keys an object gave in one 64-bit mask.
static_assert(kShowKeyCount <= 64, "every key has a bit of apply's mask");

}  // namespace detail

}  // namespace belvane::cli
