#pragma once
// What `show` reports of one file, key by key, in the order docs/json.md gives. Every output
// form (JSON, JSON Lines, CSV, a template) walks the keys through VisitFields, so each has
// them all, in one order, with one meaning.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ShownTags.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"

namespace belvane::cli {

struct Inspection {
  std::string File;  // the path as named: bytes, not necessarily UTF-8
  bool FileIsUtf8 = true;
  HeaderSummary Summary;
  std::optional<std::string> Error;  // the message the reading stopped with
};

// Reads the file's header; a failure is kept in Error with what was read before it.
void Inspect(const std::string& path, Inspection& inspection);

// The tags' keys, measured once rather than for every file.
inline constexpr std::array<std::string_view, kTagCount> kTagKeys = [] {
  std::array<std::string_view, kTagCount> keys{};
  for (TagIndex tag = 0; tag < kTagCount; ++tag) keys[tag] = kTagTable[tag].Key;
  return keys;
}();

// Calls, for each key in order, the visitor's member for its kind of value:
//   Path(key, bytes)                      the path as named
//   PathBytes(key, bytes, present)        its exact bytes; present only for a path not UTF-8
//   Text(key, codePageBytes)              a text every object has
//   HeldText(key, codePageBytes or null)  a tag's text, null when the file holds none
//   MaybeText(key, optional bytes)        a text that may be null
//   Flag(key, bool)
//   Integer(key, optional number)
//   Seconds(key, optional number)
//   Chunks(key, chunk list)
//   Message(key, optional message)
template <class Visitor>
void VisitFields(const Inspection& inspection, Visitor& visit) {
  const HeaderSummary& summary = inspection.Summary;
  visit.Path("file", inspection.File);
  visit.PathBytes("file_base64", inspection.File, !inspection.FileIsUtf8);
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const std::string_view key = kTagKeys[tag];
    if (ShownInWindow(tag)) {
      visit.Text(key, summary.Text(tag));
    } else {
      visit.HeldText(key, PrintsTag(summary, tag) ? &summary.Text(tag) : nullptr);
    }
    if (kTagTable[tag].Kind == TagKind::FileName) visit.Flag("has_file_chunk", summary.Holds(tag));
  }
  visit.Text("header_ptr", summary.HeaderPtr);
  visit.MaybeText("version", VersionOf(summary));
  visit.Integer("channels", ChannelCountOf(summary));
  visit.Integer("bitrate_kbps",
                summary.Comm ? std::optional<std::int64_t>(summary.Comm->BitRate) : std::nullopt);
  visit.Integer("kbps_per_channel", KbpsPerChannelOf(summary));
  visit.Integer("sample_rate", SampleRateHzOf(summary));
  visit.Seconds("duration", DurationOf(summary));
  visit.Chunks("chunks", summary.Chunks);
  visit.Flag("chunks_cut", summary.ChunksCut);
  visit.Message("error", inspection.Error);
}

// Every key VisitFields visits, in its order: the CSV's columns and a template's placeholders.
const std::vector<std::string>& ShowKeys();

}  // namespace belvane::cli
