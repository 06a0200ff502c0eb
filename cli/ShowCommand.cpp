#include "cli/ShowCommand.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/FileNaming.h"
#include "cli/FileReading.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/ShowOutput.h"
#include "cli/ShownTags.h"
#include "cli/TextDisplay.h"
#include "io/Paths.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"

namespace belvane::cli {
namespace {

struct ShowOptions {
  FileNaming Naming;
  bool Json = false;
  bool JsonLines = false;
  bool Csv = false;
  std::optional<std::string> Format;
};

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

// What the window shows, a block per file with a blank line between; a failure goes to
// standard error after what was found.
class TextPrinter : public ShowPrinter {
 public:
  void File(Output& out, const FileReading& reading) override {
    const HeaderSummary& summary = reading.Summary;
    std::string text = files_++ > 0 ? "\n" : "";
    text += ShownPath(reading.File);
    text += '\n';
    PrintField(text, "ch:", ShownText(summary.Channels));
    PrintField(text, "kbps/ch:", ShownText(summary.KbpsPerChannel));
    PrintField(text, "kHz:", ShownText(summary.SampleRate));
    for (TagIndex tag = 0; tag < kTagCount; ++tag)
      if (PrintsTag(summary, tag)) PrintTag(text, summary, tag);
    PrintField(text, "HeaderPtr:", ShownText(summary.HeaderPtr));
    out.Write(text);
    if (reading.Error) ReportAbout(reading.File, *reading.Error);
  }

 private:
  std::size_t files_ = 0;
};

std::unique_ptr<ShowPrinter> MakePrinter(const ShowOptions& options) {
  if (options.Json || options.JsonLines) return MakeJsonPrinter(options.JsonLines);
  if (options.Csv) return MakeCsvPrinter();
  if (options.Format) return MakeTemplatePrinter(*options.Format);
  return std::make_unique<TextPrinter>();
}

int RunShow(const ShowOptions& options) {
  RequireSomeFile(options.Naming);
  const std::unique_ptr<ShowPrinter> printer = MakePrinter(options);
  Output& out = StandardOutput();
  bool begun = false;
  bool anyFailed = false;
  // One reading serves every file, so its texts' room is made once.
  FileReading reading;
  const NamingResult named = ForEachNamedFile(options.Naming, [&](const NamedFile& file) {
    if (!begun) printer->Begin(out);
    begun = true;
    ReadForShow(file, reading);
    anyFailed = anyFailed || reading.Error.has_value();
    printer->File(out, reading);
  });
  if (named.ListRefused) return kUsageError;
  if (!begun) printer->Begin(out);
  printer->End(out);
  return anyFailed || named.AnyFailed ? 1 : 0;
}

}  // namespace

void AddShowCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* show = app.add_subcommand(
      "show", "Show each file's stream parameters, tags and header pointer, as the window does.");
  AddFileNaming(*show, options->Naming, "VQF files to inspect, or folders with -r");
  CLI::Option* json = show->add_flag(
      "--json", options->Json, "Print one JSON array with an object per file: texts decoded, nothing cut.");
  CLI::Option* jsonLines =
      show->add_flag("--jsonl", options->JsonLines, "Print the JSON objects alone, one a line.");
  CLI::Option* csv =
      show->add_flag("--csv", options->Csv, "Print a CSV table: a header row of every key, a row per file.");
  CLI::Option* format =
      show->add_option(
              "--format", options->Format,
              "Print TEMPLATE for each file, each %{key} replaced; \\t and \\n as tab and line break.")
          ->type_name("TEMPLATE");
  const std::vector<CLI::Option*> forms{json, jsonLines, csv, format};
  for (CLI::Option* form : forms)
    for (CLI::Option* other : forms)
      if (other != form) form->excludes(other);
  show->callback([options, &exitCode] { exitCode = RunShow(*options); });
}

}  // namespace belvane::cli
