#include "cli/ShowCommand.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Conditions.h"
#include "cli/FileNaming.h"
#include "cli/FileReading.h"
#include "cli/HelpFormat.h"
#include "cli/InOrderReading.h"
#include "cli/Jobs.h"
#include "cli/KeyList.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/ShowOutput.h"
#include "cli/ShownTags.h"
#include "cli/TextDisplay.h"
#include "io/Paths.h"
#include "vqf/HeaderSummary.h"
#include "vqf/TagTable.h"
#include "vqf/Template.h"

namespace belvane::cli {
namespace {

constexpr const char* kKeysOption = "--keys";
constexpr const char* kKeysForColumns = "is for use with --csv or --table";
// What a table shows without --keys.
constexpr const char* kTableKeys = "file,track,title,author,album";

struct ShowOptions {
  FileNaming Naming;
  bool Json = false;
  bool JsonLines = false;
  bool Csv = false;
  bool Table = false;
  std::optional<std::string> Format;
  std::optional<std::string> Keys;
  Conditions If;
  std::optional<std::size_t> Jobs;
};

// The rows of the keys in `list`; nothing, after saying which is none, when one is not a key.
std::optional<ChosenKeys> KeysListed(const std::string& list) {
  ChosenKeys keys;
  for (const std::string& name : KeyNames(list)) {
    const std::optional<std::size_t> row = ShowKeyRow(name);
    if (!row) {
      ReportAbout(kKeysOption, ShownPath(name) + messages::kNamesNoKey + ShowKeyList());
      return std::nullopt;
    }
    keys.push_back(*row);
  }
  return keys;
}

// The columns of the terminal standard output is, if it is one.
std::optional<std::size_t> TerminalColumns() {
  if (::isatty(STDOUT_FILENO) != 1) return std::nullopt;
  struct winsize size {};
  constexpr std::size_t kUsual = 80;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kUsual;
  return size.ws_col;
}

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
  }

 private:
  std::size_t files_ = 0;
};

std::unique_ptr<ShowPrinter> MakePrinter(const ShowOptions& options, ChosenKeys keys) {
  if (options.Json || options.JsonLines) return MakeJsonPrinter(options.JsonLines);
  if (options.Csv) return MakeCsvPrinter(std::move(keys));
  if (options.Table) return MakeTablePrinter(std::move(keys), TerminalColumns());
  if (options.Format) return MakeTemplatePrinter(*options.Format);
  return std::make_unique<TextPrinter>();
}

int RunShow(ShowOptions& options) {
  RequireSomeFile(options.Naming);
  if (!options.If.Read()) return kUsageError;
  if (options.Keys && !options.Csv && !options.Table) return RefuseUsage({kKeysOption, kKeysForColumns});
  const std::optional<ChosenKeys> keys = options.Keys    ? KeysListed(*options.Keys)
                                         : options.Table ? KeysListed(kTableKeys)
                                                         : EveryKey();
  if (!keys) return kUsageError;
  const std::unique_ptr<ShowPrinter> printer = MakePrinter(options, *keys);
  Output& out = StandardOutput();
  bool begun = false;
  bool anyFailed = false;
  const auto print = [&](const NamedFile&, FileReading& reading) {
    // A file that could not be read whole is never passed over: what a condition needs may
    // lie in the part that could not be read.
    if (!reading.Error && !options.If.HoldFor(reading.Shown())) return;
    if (!begun) printer->Begin(out);
    begun = true;
    try {
      printer->File(out, reading);
    } catch (const std::bad_alloc&) {
      // Printed without its tags, and said why; the other files are still shown.
      KeepOnlyWhyNotShown(reading);
      printer->File(out, reading);
    }
    anyFailed = anyFailed || reading.Error.has_value();
    // Said in every form, after what was found, which the data keeps too.
    if (reading.Error) ReportAbout(reading.File, *reading.Error);
  };
  InOrderReading<FileReading> reading(options.Jobs, ReadForShow, print);
  const NamingResult named =
      ForEachNamedFile(options.Naming, [&](const NamedFile& file) { reading.Add(file); });
  reading.Finish();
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
  CLI::Option* table = show->add_flag(
      "--table", options->Table, "Print a table aligned in columns that fit the terminal, a row per file.");
  show->add_option(kKeysOption, options->Keys, "The columns of --csv or --table, e.g. file,author,title.")
      ->type_name("LIST");
  CLI::Option* format =
      show->add_option(
              "--format", options->Format,
              "Print TEMPLATE for each file, each %{key} replaced; \\t and \\n as tab and line break.")
          ->type_name("TEMPLATE");
  options->If.AddOption(*show);
  AddJobsOption(*show, options->Jobs, false);
  const std::vector<CLI::Option*> forms{json, jsonLines, csv, table, format};
  for (CLI::Option* form : forms)
    for (CLI::Option* other : forms)
      if (other != form) form->excludes(other);
  show->footer(ListedForHelp("The keys of --format, --keys and --if:", ShowKeyNames()) +
               "\nA placeholder formats its value with :0N, :upper, :lower, :title, |FALLBACK or /FROM/TO.");
  show->callback([options, &exitCode] { exitCode = RunShow(*options); });
}

}  // namespace belvane::cli
