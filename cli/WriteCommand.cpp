#include "cli/WriteCommand.h"

#include <unistd.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/EditPreview.h"
#include "cli/Output.h"
#include "cli/WriteProgress.h"
#include "vqf/Batch.h"
#include "vqf/CodePage.h"
#include "vqf/HeaderSummary.h"
#include "vqf/LineBreaks.h"

namespace belvane::cli {
namespace {

// --header-ptr takes the selector's entries, its first one named plainly.
constexpr const char* kDefaultHeaderPtr = "default";

std::string HeaderPtrName(const HeaderPtrEntry& entry) {
  return entry.choice == kPtrDefault ? kDefaultHeaderPtr : entry.text;
}

struct TextOption {
  const char* name;
  const char* help;
  CLI::Option* option = nullptr;
  std::string text;
};

struct WriteOptions {
  std::array<TextOption, 5> texts{{
      {"--title", "Write this title", nullptr, {}},
      {"--author", "Write this author", nullptr, {}},
      {"--copyright", "Write this copyright", nullptr, {}},
      {"--comment", "Write this comment; every line break is stored as CR LF", nullptr, {}},
      {"--filename", "Write this stored file name and keep a FILE chunk", nullptr, {}},
  }};
  bool dropFileName = false;
  bool dryRun = false;
  std::string headerPtr = kDefaultHeaderPtr;
  std::vector<std::string> files;
};

enum TextIndex { kTitle, kAuthor, kCopyright, kComment, kFileName };

HeaderPtrChoice HeaderPtrChoiceNamed(const std::string& name) {
  for (const auto& entry : kHeaderPtrEntries)
    if (name == HeaderPtrName(entry)) return entry.choice;
  return kPtrDefault;
}

std::vector<std::string> HeaderPtrNames() {
  std::vector<std::string> names;
  for (const auto& entry : kHeaderPtrEntries) names.push_back(HeaderPtrName(entry));
  return names;
}

// Sets the change flag and bytes when the option was given; false (after saying why) when
// its text has a character the code page cannot hold.
bool GatherText(const TextOption& source, bool& change, std::string& bytes) {
  if (source.option->count() == 0) return true;
  const auto encoded = EncodeCodePage(source.text);
  if (!encoded) {
    ReportProblem(std::string(source.name) + ": " + std::string(kCodePageRefusal));
    return false;
  }
  change = true;
  bytes = *encoded;
  return true;
}

std::optional<TagEdits> GatherEdits(WriteOptions& options) {
  // LF, CR LF and a lone CR all become CR LF, as the window's memo stores them.
  options.texts[kComment].text = WithLineBreaks(options.texts[kComment].text, "\r\n");
  TagEdits edits;
  const std::array<TagEdit*, 4> tags{&edits.Title, &edits.Author, &edits.Copyright, &edits.Comment};
  bool valid = true;
  for (std::size_t i = 0; i < tags.size(); ++i)
    valid = GatherText(options.texts[i], tags[i]->Change, tags[i]->Text) && valid;
  valid = GatherText(options.texts[kFileName], edits.FileName.Change, edits.FileName.Text) && valid;
  if (!valid) return std::nullopt;
  edits.FileName.Keep = edits.FileName.Change;
  if (options.dropFileName) edits.FileName = {true, false, {}};
  edits.HeaderPtr = HeaderPtrChoiceNamed(options.headerPtr);
  return edits;
}

// Every file would be rewritten; the preview lists the tags whose value would differ. A
// file that cannot be read is reported as the write would report it.
int PreviewWrite(const std::vector<std::string>& files, const TagEdits& edits) {
  WriteProgress progress(false);
  bool anyFailed = false;
  for (const auto& file : files) {
    HeaderSummary held;
    try {
      InspectHeader(file, held);
    } catch (const std::exception& error) {
      progress.ReportRefusal(file, error.what());
      anyFailed = true;
      continue;
    }
    PrintPreview(StandardOutput(), file, ChangesOf(held, edits));
  }
  return anyFailed ? 1 : 0;
}

int RunWrite(WriteOptions& options) {
  const std::optional<TagEdits> edits = GatherEdits(options);
  if (!edits) return kUsageError;
  if (options.dryRun) return PreviewWrite(options.files, *edits);
  WriteProgress progress(::isatty(STDERR_FILENO) == 1);
  const int failed = WriteBatch("", options.files, *edits, progress.Callbacks());
  return failed == 0 ? 0 : 1;
}

}  // namespace

void AddWriteCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<WriteOptions>();
  CLI::App* write = app.add_subcommand(
      "write", "Write the given tags into each file, through a temporary file in its directory.");
  for (auto& text : options->texts) text.option = write->add_option(text.name, text.text, text.help);
  CLI::Option* drop = write->add_flag("--drop-filename", options->dropFileName,
                                      "Remove every stored file name (no FILE chunk)");
  drop->excludes(options->texts[kFileName].option);
  write->add_flag("--dry-run", options->dryRun, "Print what would change in each file; write nothing");
  write->add_option("--header-ptr", options->headerPtr, "The chunk the header size designates")
      ->check(CLI::IsMember(HeaderPtrNames()));
  write->add_option("FILE", options->files, "VQF files to write, in this order")->required();
  write->callback([options, &exitCode] { exitCode = RunWrite(*options); });
}

}  // namespace belvane::cli
