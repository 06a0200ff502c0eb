#include "cli/ShowCommand.h"

#include <memory>
#include <new>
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

// "  LABEL", then the value shown from `bytes` at the value's column; nothing after a label
// whose value is empty.
void PrintField(Output& out, std::string_view label, std::string_view bytes) {
  std::string head = "  ";
  head += label;
  if (!bytes.empty()) head.append(kLabelWidth - label.size(), ' ');
  out.Write(head);
  WriteShown(out, bytes);
  out.Write("\n");
}

// A text as the window shows it: up to its first zero byte.
std::string_view UpToZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

void PrintTag(Output& out, const HeaderSummary& summary, TagIndex tag) {
  const TagRow& row = kTagTable[tag];
  const std::string& text = summary.Text(tag);
  switch (row.Kind) {
    case TagKind::Comment: {
      bool first = true;
      ForEachLine(text, [&](std::string_view line) {
        PrintField(out, first ? row.Label : "", line);
        first = false;
      });
      if (first) PrintField(out, row.Label, {});
      return;
    }
    case TagKind::FileName:
      PrintField(out, "Permission to save:", summary.Holds(tag) ? "yes" : "no");
      break;
    case TagKind::Text:
      break;
  }
  PrintField(out, row.Label, UpToZero(text));
}

// What the window shows, a block per file with a blank line between; a failure goes to
// standard error after what was found. Each value goes out as it is shown, so a tag of any
// length costs no more room than it takes to hold.
class TextPrinter : public ShowPrinter {
 public:
  void File(Output& out, const FileReading& reading) override {
    const HeaderSummary& summary = reading.Summary;
    std::string name = files_ > 0 ? "\n" : "";
    name += ShownPath(reading.File);
    name += '\n';
    out.Write(name);
    ++files_;
    PrintField(out, "ch:", UpToZero(summary.Channels));
    PrintField(out, "kbps/ch:", UpToZero(summary.KbpsPerChannel));
    PrintField(out, "kHz:", UpToZero(summary.SampleRate));
    for (TagIndex tag = 0; tag < kTagCount; ++tag)
      if (PrintsTag(summary, tag)) PrintTag(out, summary, tag);
    PrintField(out, "HeaderPtr:", UpToZero(summary.HeaderPtr));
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
  const NamingResult named = ForEachNamedFile(options.Naming, [&](const std::string& path) {
    if (!begun) printer->Begin(out);
    begun = true;
    ReadForShow(path, reading);
    try {
      printer->File(out, reading);
    } catch (const std::bad_alloc&) {
      // Printed without its tags, and said why; the other files are still shown.
      KeepOnlyWhyNotShown(reading);
      printer->File(out, reading);
    }
    anyFailed = anyFailed || reading.Error.has_value();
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
