#include "cli/ShowCommand.h"

#include <iostream>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/TextDisplay.h"
#include "tags/CodePage.h"
#include "tags/HeaderSummary.h"

namespace belvane::cli {
namespace {

using Json = nlohmann::ordered_json;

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

// Filled key by key: an initializer list would build a two-element array per pair first.
Json ToJson(const Inspection& inspection) {
  const HeaderSummary& summary = inspection.summary;
  Json object = Json::object();
  object.emplace("file", inspection.file);
  object.emplace("title", DecodeCodePage(summary.Title));
  object.emplace("author", DecodeCodePage(summary.Author));
  object.emplace("copyright", DecodeCodePage(summary.Copyright));
  object.emplace("comment", DecodeCodePage(summary.Comment));
  object.emplace("filename", DecodeCodePage(summary.FileName));
  object.emplace("has_file_chunk", summary.HasFileChunk);
  object.emplace("header_ptr", DecodeCodePage(summary.HeaderPtr));
  object.emplace("channels", summary.Channels);
  object.emplace("kbps_per_channel", summary.KbpsPerChannel);
  object.emplace("sample_rate", summary.SampleRate);
  object.emplace("error", inspection.error ? Json(*inspection.error) : Json(nullptr));
  return object;
}

void PrintField(std::ostream& out, const std::string& label, const std::string& value) {
  out << "  " << label;
  if (!value.empty()) out << std::string(kLabelWidth - label.size(), ' ') << value;
  out << '\n';
}

void PrintHuman(std::ostream& out, const Inspection& inspection) {
  const HeaderSummary& summary = inspection.summary;
  out << ShownPath(inspection.file) << '\n';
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
}

// One JSON array, printed as each file is inspected. Each object is dumped as the only
// element of an array and that array's brackets are cut off, so the text is exactly what one
// dump of the whole array gives, without holding every file in memory first.
bool PrintJson(std::ostream& out, const std::vector<std::string>& files) {
  bool anyFailed = false;
  const char* separator = "";
  out << '[';
  for (const auto& file : files) {
    const Inspection inspection = Inspect(file);
    anyFailed = anyFailed || inspection.error.has_value();
    // A file argument need not be UTF-8; only its display is made lossy.
    Json array = Json::array();
    array.push_back(ToJson(inspection));
    const std::string alone = array.dump(2, ' ', false, Json::error_handler_t::replace);
    out << separator << std::string_view(alone).substr(1, alone.size() - 3);
    separator = ",";
  }
  out << (files.empty() ? "]" : "\n]") << '\n';
  return anyFailed;
}

bool PrintAllHuman(const std::vector<std::string>& files) {
  bool anyFailed = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Inspection inspection = Inspect(files[i]);
    if (i > 0) std::cout << '\n';
    PrintHuman(std::cout, inspection);
    if (!inspection.error) continue;
    anyFailed = true;
    std::cout.flush();
    std::cerr << ShownPath(inspection.file) << ": " << *inspection.error << '\n';
  }
  return anyFailed;
}

int RunShow(const ShowOptions& options) {
  const bool anyFailed = options.json ? PrintJson(std::cout, options.files) : PrintAllHuman(options.files);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "belvane-cli: the output could not be written\n";
    return 1;
  }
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
