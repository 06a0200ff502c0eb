#include "cli/ShowCommand.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/JsonText.h"
#include "cli/Output.h"
#include "cli/TextDisplay.h"
#include "vqf/CodePage.h"
#include "vqf/HeaderSummary.h"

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

// One object, keys in a fixed order, texts decoded from the code page and kept whole.
std::string ToJson(const Inspection& inspection) {
  const HeaderSummary& summary = inspection.summary;
  std::string out = "  {\"file\": ";
  // A file argument need not be UTF-8; only its display is made lossy.
  AppendJsonBytes(out, inspection.file);
  AppendMember(out, "title", DecodeCodePage(summary.Title));
  AppendMember(out, "author", DecodeCodePage(summary.Author));
  AppendMember(out, "copyright", DecodeCodePage(summary.Copyright));
  AppendMember(out, "comment", DecodeCodePage(summary.Comment));
  AppendMember(out, "filename", DecodeCodePage(summary.FileName));
  out += summary.HasFileChunk ? ", \"has_file_chunk\": true" : ", \"has_file_chunk\": false";
  AppendMember(out, "header_ptr", DecodeCodePage(summary.HeaderPtr));
  AppendMember(out, "channels", summary.Channels);
  AppendMember(out, "kbps_per_channel", summary.KbpsPerChannel);
  AppendMember(out, "sample_rate", summary.SampleRate);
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

std::string ToHuman(const Inspection& inspection) {
  const HeaderSummary& summary = inspection.summary;
  std::string out = ShownPath(inspection.file);
  out += '\n';
  PrintField(out, "ch:", ShownText(summary.Channels));
  PrintField(out, "kbps/ch:", ShownText(summary.KbpsPerChannel));
  PrintField(out, "kHz:", ShownText(summary.SampleRate));
  PrintField(out, "Title:", ShownText(summary.Title));
  PrintField(out, "Author:", ShownText(summary.Author));
  PrintField(out, "Copyright:", ShownText(summary.Copyright));
  const std::vector<std::string> lines = ShownLines(summary.Comment);
  PrintField(out, "Comment:", lines.empty() ? std::string() : lines.front());
  for (std::size_t i = 1; i < lines.size(); ++i) PrintField(out, "", lines[i]);
  PrintField(out, "Permission to save:", summary.HasFileChunk ? "yes" : "no");
  PrintField(out, "Filename:", ShownText(summary.FileName));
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
