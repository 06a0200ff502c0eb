#include "cli/ShowCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/JsonText.h"
#include "cli/Output.h"
#include "cli/ShownTags.h"
#include "cli/TextDisplay.h"
#include "vqf/CodePage.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"

namespace belvane::cli {
namespace {

struct ShowOptions {
  bool json = false;
  std::vector<std::string> files;
};

struct Inspection {
  std::string file;
  HeaderSummary summary;
  std::optional<std::string> error;
};

Inspection Inspect(const std::string& path) {
  Inspection inspection{path, {}, std::nullopt};
  try {
    InspectHeader(path, inspection.summary);
  } catch (const std::exception& error) {
    inspection.error = error.what();
  }
  return inspection;
}

void AppendMember(std::string& out, const char* key, const std::string& utf8) {
  out += ", \"";
  out += key;
  out += "\": ";
  AppendJsonString(out, utf8);
}

void AppendNumber(std::string& out, const char* key, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  out += key;
  out.append(digits, end);
}

// An ID is decoded from the code page like a text; most are ASCII and need no decoding.
void AppendChunkId(std::string& out, const ChunkId& id) {
  const bool ascii =
      std::all_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return AppendJsonString(out, std::string_view(id.data(), id.size()));
  AppendJsonString(out, DecodeCodePage(ToString(id)));
}

// Each entry as {"id", "offset", "length"}, with "count" for a run of empty chunks.
void AppendChunkList(std::string& out, const std::vector<ChunkEntry>& chunks) {
  out += ", \"chunks\": [";
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    out += i == 0 ? "{\"id\": " : ", {\"id\": ";
    AppendChunkId(out, chunks[i].Id);
    AppendNumber(out, ", \"offset\": ", chunks[i].Offset);
    AppendNumber(out, ", \"length\": ", chunks[i].Length);
    if (chunks[i].Count > 1) AppendNumber(out, ", \"count\": ", static_cast<std::int64_t>(chunks[i].Count));
    out += '}';
  }
  out += ']';
}

// One object, keys in a fixed order, texts decoded from the code page and kept whole.
std::string ToJson(const Inspection& inspection) {
  const HeaderSummary& summary = inspection.summary;
  std::string out = "  {\"file\": ";
  // A file argument need not be UTF-8; only its display is made lossy.
  AppendJsonBytes(out, inspection.file);
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    if (!PrintsTag(summary, tag)) continue;
    AppendMember(out, kTagTable[tag].Key, DecodeCodePage(summary.Text(tag)));
    if (kTagTable[tag].Kind == TagKind::FileName)
      out += summary.Holds(tag) ? ", \"has_file_chunk\": true" : ", \"has_file_chunk\": false";
  }
  AppendMember(out, "header_ptr", DecodeCodePage(summary.HeaderPtr));
  AppendMember(out, "channels", summary.Channels);
  AppendMember(out, "kbps_per_channel", summary.KbpsPerChannel);
  AppendMember(out, "sample_rate", summary.SampleRate);
  AppendChunkList(out, summary.Chunks);
  if (inspection.error) {
    AppendMember(out, "error", *inspection.error);
  } else {
    out += ", \"error\": null";
  }
  out += '}';
  return out;
}

void PrintField(std::string& out, const std::string& label, const std::string& value) {
  out += "  ";
  out += label;
  if (!value.empty()) {
    out.append(kLabelWidth - label.size(), ' ');
    out += value;
  }
  out += '\n';
}

void PrintTag(std::string& out, const HeaderSummary& summary, TagIndex tag) {
  const TagRow& row = kTagTable[tag];
  const std::string& text = summary.Text(tag);
  switch (row.Kind) {
    case TagKind::Comment: {
      const std::vector<std::string> lines = ShownLines(text);
      PrintField(out, row.Label, lines.empty() ? std::string() : lines.front());
      for (std::size_t i = 1; i < lines.size(); ++i) PrintField(out, "", lines[i]);
      return;
    }
    case TagKind::FileName:
      PrintField(out, "Permission to save:", summary.Holds(tag) ? "yes" : "no");
      break;
    case TagKind::Text:
      break;
  }
  PrintField(out, row.Label, ShownText(text));
}

std::string ToHuman(const Inspection& inspection) {
  const HeaderSummary& summary = inspection.summary;
  std::string out = ShownPath(inspection.file);
  out += '\n';
  PrintField(out, "ch:", ShownText(summary.Channels));
  PrintField(out, "kbps/ch:", ShownText(summary.KbpsPerChannel));
  PrintField(out, "kHz:", ShownText(summary.SampleRate));
  for (TagIndex tag = 0; tag < kTagCount; ++tag)
    if (PrintsTag(summary, tag)) PrintTag(out, summary, tag);
  PrintField(out, "HeaderPtr:", ShownText(summary.HeaderPtr));
  return out;
}

// One JSON array, one object a line, printed as each file is inspected.
bool PrintJson(Output& out, const std::vector<std::string>& files) {
  bool anyFailed = false;
  const char* separator = "\n";
  out.Write("[");
  for (const auto& file : files) {
    const Inspection inspection = Inspect(file);
    anyFailed = anyFailed || inspection.error.has_value();
    out.Write(separator);
    out.Write(ToJson(inspection));
    separator = ",\n";
  }
  out.Write(files.empty() ? "]\n" : "\n]\n");
  return anyFailed;
}

bool PrintAllHuman(Output& out, const std::vector<std::string>& files) {
  bool anyFailed = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Inspection inspection = Inspect(files[i]);
    if (i > 0) out.Write("\n");
    out.Write(ToHuman(inspection));
    if (!inspection.error) continue;
    anyFailed = true;
    WriteError(ShownPath(inspection.file) + ": " + *inspection.error + "\n");
  }
  return anyFailed;
}

int RunShow(const ShowOptions& options) {
  Output& out = StandardOutput();
  const bool anyFailed = options.json ? PrintJson(out, options.files) : PrintAllHuman(out, options.files);
  return anyFailed ? 1 : 0;
}

}  // namespace

void AddShowCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* show = app.add_subcommand(
      "show", "Show each file's stream parameters, tags and header pointer, as the window does.");
  show->add_flag("--json", options->json,
                 "Print one JSON array with an object per file: texts decoded, nothing cut.");
  show->add_option("FILE", options->files, "VQF files to inspect")->required();
  show->callback([options, &exitCode] { exitCode = RunShow(*options); });
}

}  // namespace belvane::cli
