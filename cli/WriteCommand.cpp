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
#include "vqf/TagTable.h"

namespace belvane::cli {
namespace {

// --header-ptr takes the selector's entries, its first one named plainly.
constexpr const char* kDefaultHeaderPtr = "default";

std::string HeaderPtrName(const HeaderPtrEntry& entry) {
  return entry.choice == kPtrDefault ? kDefaultHeaderPtr : entry.text;
}

// One tag's --KEY=TEXT.
struct TagOption {
  std::string name;
  CLI::Option* option = nullptr;
  std::string text;
};

struct WriteOptions {
  std::array<TagOption, kTagCount> tags;
  std::vector<std::string> drops;
  bool dropFileName = false;
  bool dryRun = false;
  std::string headerPtr = kDefaultHeaderPtr;
  std::vector<std::string> files;
};

std::string HelpFor(const TagRow& row) {
  const std::string noun = row.Noun;
  switch (row.Kind) {
    case TagKind::Comment:
      return "Write TEXT as the " + noun + "; every line break is stored as CR LF";
    case TagKind::FileName:
      return "Write TEXT as the stored " + noun + " and keep a FILE chunk";
    case TagKind::Text:
      break;
  }
  return "Write TEXT as the " + noun;
}

std::vector<std::string> TagKeys() {
  std::vector<std::string> keys;
  for (const TagRow& row : kTagTable) keys.emplace_back(row.Key);
  return keys;
}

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

// The given texts in the code page, a comment's line breaks as CR LF, and the tags to remove.
// Nothing (after saying why) when a text has a character the code page cannot hold, or a tag
// is both given a text and removed.
std::optional<TagEdits> GatherEdits(const WriteOptions& options) {
  TagEdits edits;
  bool valid = true;
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const TagOption& given = options.tags[tag];
    if (given.option->count() == 0) continue;
    // LF, CR LF and a lone CR all become CR LF, as the window's memo stores them.
    const bool comment = kTagTable[tag].Kind == TagKind::Comment;
    const auto encoded = EncodeCodePage(comment ? WithLineBreaks(given.text, "\r\n") : given.text);
    if (!encoded) {
      ReportProblem(given.name + ": " + std::string(kCodePageRefusal));
      valid = false;
      continue;
    }
    edits.Write(tag, *encoded);
  }
  std::vector<std::string> drops = options.drops;
  if (options.dropFileName) drops.emplace_back(kTagTable[kFileNameTag].Key);
  for (const std::string& key : drops) {
    const TagIndex tag = TagIndexNamed(key).value();
    if (options.tags[tag].option->count() > 0) {
      ReportProblem("--drop=" + key + " excludes " + options.tags[tag].name);
      valid = false;
      continue;
    }
    edits.Remove(tag);
  }
  if (!valid) return std::nullopt;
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

int RunWrite(const WriteOptions& options) {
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
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    TagOption& given = options->tags[tag];
    given.name = std::string("--") + kTagTable[tag].Key;
    given.option = write->add_option(given.name, given.text, HelpFor(kTagTable[tag]));
  }
  write->add_option("--drop", options->drops, "Remove every chunk of this tag; may be given more than once")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(CLI::IsMember(TagKeys()));
  write->add_flag("--drop-filename", options->dropFileName, "The same as --drop=filename")
      ->excludes(options->tags[kFileNameTag].option);
  write->add_flag("--dry-run", options->dryRun, "Print what would change in each file; write nothing");
  write->add_option("--header-ptr", options->headerPtr, "The chunk the header size designates")
      ->check(CLI::IsMember(HeaderPtrNames()));
  write->add_option("FILE", options->files, "VQF files to write, in this order")->required();
  write->callback([options, &exitCode] { exitCode = RunWrite(*options); });
}

}  // namespace belvane::cli
