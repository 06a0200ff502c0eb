#include "cli/WriteCommand.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/BatchRun.h"
#include "cli/FileNaming.h"
#include "cli/Messages.h"
#include "cli/NamePattern.h"
#include "cli/Output.h"
#include "cli/TagText.h"
#include "cli/Writing.h"
#include "io/FileSystem.h"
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
  bool Given() const { return option->count() > 0; }
};

struct WriteOptions {
  std::array<TagOption, kTagCount> tags;
  std::vector<std::string> drops;
  bool dropFileName = false;
  CLI::Option* headerPtrOption = nullptr;
  std::string headerPtr = kDefaultHeaderPtr;
  CLI::Option* fromNameOption = nullptr;
  std::string fromName;
  WritingOptions writing;
  FileNaming naming;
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

std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

std::vector<std::string> TagKeys() {
  std::vector<std::string> keys;
  for (const TagRow& row : kTagTable) keys.emplace_back(row.Key);
  return keys;
}

std::vector<std::string> HeaderPtrNames() {
  std::vector<std::string> names;
  for (const auto& entry : kHeaderPtrEntries) names.push_back(HeaderPtrName(entry));
  return names;
}

std::optional<HeaderPtrChoice> HeaderPtrChoiceNamed(const std::string& name) {
  for (const auto& entry : kHeaderPtrEntries)
    if (name == HeaderPtrName(entry)) return entry.choice;
  return std::nullopt;
}

// A tag's text as it is stored: in the code page, a comment's line breaks (LF, CR LF or a
// lone CR) as CR LF, as the window's memo stores them.
std::optional<std::string> Stored(TagIndex tag, const std::string& utf8, std::string& refusal) {
  const bool comment = kTagTable[tag].Kind == TagKind::Comment;
  return ToCodePage(comment ? WithLineBreaks(utf8, "\r\n") : utf8, refusal);
}

// Each option checked, every fault said, the edits that every file gets.
class EditsGathered {
 public:
  explicit EditsGathered(const WriteOptions& options) : options_(options) {}

  std::optional<TagEdits> Gather() {
    TagEdits edits;
    for (TagIndex tag = 0; tag < kTagCount; ++tag) {
      const TagOption& given = options_.tags[tag];
      if (!given.Given()) continue;
      std::string refusal;
      if (const auto stored = Stored(tag, given.text, refusal)) {
        edits.Write(tag, *stored);
      } else {
        Refuse(given.name, refusal);
      }
    }
    GatherDrops(edits);
    if (options_.headerPtrOption->count() > 0) {
      if (const auto choice = HeaderPtrChoiceNamed(options_.headerPtr)) {
        edits.HeaderPtr = *choice;
      } else {
        Refuse("--header-ptr", "\"" + options_.headerPtr + "\" is not one of " + Listed(HeaderPtrNames()));
      }
    }
    if (!valid_) return std::nullopt;
    return edits;
  }

  // The pattern of --from-name, whose tags no other option may also set.
  std::optional<NamePattern> Pattern(const TagEdits& edits) {
    std::string problem;
    std::optional<NamePattern> pattern = NamePattern::ForReading(options_.fromName, problem);
    if (!pattern) {
      Refuse("--from-name", problem);
      return std::nullopt;
    }
    for (const TagIndex tag : pattern->Tags()) {
      if (!edits.Of(tag).Change) continue;
      const std::string by = options_.tags[tag].Given() ? options_.tags[tag].name : "--drop";
      Refuse("--from-name", std::string("%{") + kTagTable[tag].Key + "} sets the tag " + by + " sets too");
      return std::nullopt;
    }
    return pattern;
  }

 private:
  void GatherDrops(TagEdits& edits) {
    // Each with the option as it was given.
    std::vector<std::pair<std::string, std::string>> drops;
    for (const std::string& key : options_.drops) drops.emplace_back(key, "--drop=" + key);
    if (options_.dropFileName) drops.emplace_back(kTagTable[kFileNameTag].Key, "--drop-filename");
    for (const auto& [key, given] : drops) {
      const std::optional<TagIndex> tag = TagIndexNamed(key);
      if (!tag) {
        Refuse("--drop", "\"" + key + "\" is no tag's key; the keys are " + Listed(TagKeys()));
      } else if (options_.tags[*tag].Given()) {
        Refuse(given, "cannot remove the tag " + options_.tags[*tag].name + " writes");
      } else {
        edits.Remove(*tag);
      }
    }
  }

  void Refuse(const std::string& option, const std::string& message) {
    ReportAbout(option, message);
    valid_ = false;
  }

  const WriteOptions& options_;
  bool valid_ = true;
};

bool AnythingToWrite(const WriteOptions& options) {
  for (const TagOption& given : options.tags)
    if (given.Given()) return true;
  return !options.drops.empty() || options.dropFileName || options.headerPtrOption->count() > 0 ||
         options.fromNameOption->count() > 0;
}

// The tags a file's name gives, added to `edits`; why not, when it gives none.
std::optional<std::string> AddTagsFromName(const NamePattern& pattern, const std::string& patternText,
                                           const std::string& path, TagEdits& edits) {
  const auto texts = pattern.Read(StemOf(path));
  if (!texts) return "the name does not match " + patternText;
  for (const auto& [tag, text] : *texts) {
    std::string refusal;
    const std::optional<std::string> stored = Stored(tag, text, refusal);
    if (!stored) return std::string("%{") + kTagTable[tag].Key + "}: " + refusal;
    edits.Write(tag, *stored);
  }
  return std::nullopt;
}

// A real run hands every file to the batch, which finds in each file's turn whether it would
// change, and says why a file cannot be written in the words the window uses too. A dry run
// looks at each file here, and refuses one that cannot be looked at.
PlannedFile Plan(const std::string& path, std::shared_ptr<const TagEdits> edits, bool dryRun) {
  PlannedFile file{path, PlannedFile::Kind::Write, std::move(edits), {}, {}};
  if (!dryRun) return file;
  try {
    const FilePtr source = RealFileSystem().OpenReadOnly(path);
    HeaderSummary before;
    InspectHeader(*source, before);
    Settle(file, *source, before);
    source->Close();
  } catch (const std::exception& error) {
    file.kind = PlannedFile::Kind::Refused;
    file.refusal = error.what();
  }
  return file;
}

int RunWrite(const WriteOptions& options) {
  const auto limit = WaitLimit(options.writing);
  EditsGathered gathered(options);
  const std::optional<TagEdits> edits = gathered.Gather();
  if (!limit || !edits) return kUsageError;
  std::optional<NamePattern> pattern;
  if (options.fromNameOption->count() > 0 && !(pattern = gathered.Pattern(*edits))) return kUsageError;
  if (!AnythingToWrite(options)) {
    return RefuseUsage({"write",
                        "nothing to write; give a tag as --KEY=TEXT, --drop=KEY, --header-ptr or "
                        "--from-name (belvane-cli help write lists them)"});
  }
  if (!NamesSomeFile(options.naming)) return RefuseUsage({"write", kNoFileNamed});

  const auto shared = std::make_shared<const TagEdits>(*edits);
  std::vector<PlannedFile> files;
  const NamingResult named = ForEachNamedFile(options.naming, [&](const std::string& path) {
    if (!pattern) return files.push_back(Plan(path, shared, options.writing.dryRun));
    auto fileEdits = std::make_shared<TagEdits>(*edits);
    if (auto refusal = AddTagsFromName(*pattern, options.fromName, path, *fileEdits)) {
      files.push_back({path, PlannedFile::Kind::Refused, nullptr, std::move(*refusal), {}});
    } else {
      files.push_back(Plan(path, std::move(fileEdits), options.writing.dryRun));
    }
  });
  if (named.ListRefused) return kUsageError;
  const int status = RunPlanned(files, options.writing, *limit, false);
  return status == 0 && named.AnyFailed ? 1 : status;
}

}  // namespace

void AddWriteCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<WriteOptions>();
  CLI::App* write = app.add_subcommand(
      "write", "Write the given tags into each file, through a temporary file in its directory.");
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    TagOption& given = options->tags[tag];
    given.name = std::string("--") + kTagTable[tag].Key;
    // Given twice, the last one stands, so an option an alias gives can be given again.
    given.option = write->add_option(given.name, given.text, HelpFor(kTagTable[tag]))
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  write
      ->add_option("--drop", options->drops, "Remove every chunk of the tag KEY; may be given more than once")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  write->add_flag("--drop-filename", options->dropFileName, "The same as --drop=filename");
  options->headerPtrOption =
      write
          ->add_option("--header-ptr", options->headerPtr,
                       "The chunk the header size designates: " + Listed(HeaderPtrNames()))
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  options->fromNameOption =
      write
          ->add_option("--from-name", options->fromName,
                       "Set tags from each file's name, read through PATTERN, e.g. '%{track} - %{title}'")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddWritingOptions(*write, options->writing, true);
  AddFileNaming(*write, options->naming, "VQF files to write, in this order");
  write->callback([options, &exitCode] { exitCode = RunWrite(*options); });
}

}  // namespace belvane::cli
