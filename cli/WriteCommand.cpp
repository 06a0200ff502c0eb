#include "cli/WriteCommand.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/BatchRun.h"
#include "cli/FileNaming.h"
#include "cli/GivenText.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/WritingOptions.h"
#include "io/FileSystem.h"
#include "vqf/HeaderPtrChoice.h"
#include "vqf/HeaderSummary.h"
#include "vqf/Mask.h"
#include "vqf/NamePattern.h"
#include "vqf/TagTable.h"

namespace belvane::cli {
namespace {

constexpr const char* kWriteCommand = "write";
constexpr const char* kDropOption = "--drop";
constexpr const char* kDropFileNameOption = "--drop-filename";
constexpr const char* kHeaderPtrOption = "--header-ptr";
constexpr const char* kFromNameOption = "--from-name";
constexpr const char* kIsNotOneOf = " is not one of ";
constexpr const char* kIsNoTagsKey = " is no tag's key; the keys are ";
constexpr const char* kNameDoesNotMatch = "the name does not match ";
constexpr const char* kNothingToWrite =
    "nothing to write; give a tag as --KEY=TEXT, --drop=KEY, --header-ptr or --from-name (belvane-cli help "
    "write lists them)";

// One tag's --KEY=TEXT.
struct TagOption {
  std::string Name;
  CLI::Option* Option = nullptr;
  std::string Text;
  bool Given() const { return Option->count() > 0; }
};

struct WriteOptions {
  std::array<TagOption, kTagCount> Tags;
  std::vector<std::string> Drops;
  bool DropFileName = false;
  CLI::Option* HeaderPtrOption = nullptr;
  std::string HeaderPtr = kHeaderPtrEntries.front().OptionName;
  CLI::Option* FromNameOption = nullptr;
  std::string FromName;
  WritingOptions Writing;
  FileNaming Naming;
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

// Each option checked, every fault said, the edits that every file gets.
class EditsGathered {
 public:
  explicit EditsGathered(const WriteOptions& options) : options_(options) {}

  std::optional<TagEdits> Gather() {
    TagEdits edits;
    for (TagIndex tag = 0; tag < kTagCount; ++tag) {
      const TagOption& given = options_.Tags[tag];
      if (!given.Given()) continue;
      std::string refusal;
      if (const auto stored = StoredText(tag, given.Text, refusal)) {
        edits.Write(tag, *stored);
      } else {
        Refuse(given.Name, refusal);
      }
    }
    GatherDrops(edits);
    if (options_.HeaderPtrOption->count() > 0) {
      if (const auto choice = HeaderPtrChoiceNamed(options_.HeaderPtr)) {
        edits.HeaderPtr = *choice;
      } else {
        Refuse(kHeaderPtrOption, "\"" + options_.HeaderPtr + "\"" + kIsNotOneOf + HeaderPtrOptionNames());
      }
    }
    if (!valid_) return std::nullopt;
    return edits;
  }

  // The pattern of --from-name, whose tags no other option may also set.
  std::optional<NamePattern> Pattern(const TagEdits& edits) {
    std::optional<NamePattern> pattern;
    try {
      pattern = NamePattern::ForReading(options_.FromName);
    } catch (const TemplateError& error) {
      Refuse(kFromNameOption, error.what());
      return std::nullopt;
    }
    for (const TagIndex tag : pattern->Tags()) {
      if (!edits.Of(tag).Change) continue;
      const std::string by = options_.Tags[tag].Given() ? options_.Tags[tag].Name : kDropOption;
      Refuse(kFromNameOption, std::string("%{") + kTagTable[tag].Key + "} sets the tag " + by + " sets too");
      return std::nullopt;
    }
    return pattern;
  }

 private:
  void GatherDrops(TagEdits& edits) {
    // Each with the option as it was given.
    std::vector<std::pair<std::string, std::string>> drops;
    for (const std::string& key : options_.Drops)
      drops.emplace_back(key, std::string(kDropOption) + "=" + key);
    if (options_.DropFileName) drops.emplace_back(kTagTable[kFileNameTag].Key, kDropFileNameOption);
    for (const auto& [key, given] : drops) {
      const std::optional<TagIndex> tag = TagIndexNamed(key);
      if (!tag) {
        Refuse(kDropOption, "\"" + key + "\"" + kIsNoTagsKey + TagKeyList());
      } else if (options_.Tags[*tag].Given()) {
        Refuse(given, "cannot remove the tag " + options_.Tags[*tag].Name + " writes");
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
  for (const TagOption& given : options.Tags)
    if (given.Given()) return true;
  return !options.Drops.empty() || options.DropFileName || options.HeaderPtrOption->count() > 0 ||
         options.FromNameOption->count() > 0;
}

// The tags a file's name gives, added to `edits`; why not, when it gives none.
std::optional<std::string> AddTagsFromName(const NamePattern& pattern, const std::string& patternText,
                                           const std::string& path, TagEdits& edits) {
  const auto texts = pattern.Read(StemOf(path));
  if (!texts) return kNameDoesNotMatch + patternText;
  for (const auto& [tag, text] : *texts) {
    std::string refusal;
    const std::optional<std::string> stored = StoredText(tag, text, refusal);
    if (!stored) return std::string("%{") + kTagTable[tag].Key + "}: " + refusal;
    edits.Write(tag, *stored);
  }
  return std::nullopt;
}

// A real run hands every file to the batch, which finds in each file's turn whether it would
// change, and says why a file cannot be written in the words the window uses too. A dry run
// looks at each file here, and refuses one that cannot be looked at.
PlannedFile Plan(const NamedFile& named, std::shared_ptr<const TagEdits> edits, bool dryRun) {
  PlannedFile file{named.Path, PlanKind::Write, std::move(edits), {}, {}, named.At};
  if (!dryRun) return file;
  try {
    const FilePtr source = RealFileSystem().OpenReadOnly(named.At);
    HeaderSummary before;
    InspectHeader(*source, before);
    FindWhatWriteChanges(file, *source, &before);
    source->Close();
  } catch (const std::exception& error) {
    file.Kind = PlanKind::Refused;
    file.Refusal = error.what();
  }
  return file;
}

int RunWrite(const WriteOptions& options) {
  const auto limit = WaitLimit(options.Writing);
  EditsGathered gathered(options);
  const std::optional<TagEdits> edits = gathered.Gather();
  if (!limit || !edits) return kUsageError;
  std::optional<NamePattern> pattern;
  if (options.FromNameOption->count() > 0 && !(pattern = gathered.Pattern(*edits))) return kUsageError;
  if (!AnythingToWrite(options)) return RefuseUsage({kWriteCommand, kNothingToWrite});
  if (!NamesSomeFile(options.Naming)) return RefuseUsage({kWriteCommand, kNoFileNamed});

  const auto shared = std::make_shared<const TagEdits>(*edits);
  std::vector<PlannedFile> files;
  const NamingResult named = ForEachNamedFile(options.Naming, [&](const NamedFile& file) {
    if (!pattern) return files.push_back(Plan(file, shared, options.Writing.DryRun));
    auto fileEdits = std::make_shared<TagEdits>(*edits);
    if (auto refusal = AddTagsFromName(*pattern, options.FromName, file.Path, *fileEdits)) {
      files.push_back({file.Path, PlanKind::Refused, nullptr, std::move(*refusal), {}});
    } else {
      files.push_back(Plan(file, std::move(fileEdits), options.Writing.DryRun));
    }
  });
  if (named.ListRefused) return kUsageError;
  const int status = RunPlanned(files, options.Writing, *limit, false);
  return status == 0 && named.AnyFailed ? 1 : status;
}

}  // namespace

void AddWriteCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<WriteOptions>();
  CLI::App* write = app.add_subcommand(
      kWriteCommand, "Write the given tags into each file, through a temporary file in its directory.");
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    TagOption& given = options->Tags[tag];
    given.Name = std::string("--") + kTagTable[tag].Key;
    // Given twice, the last one stands, so an option an alias gives can be given again.
    given.Option = write->add_option(given.Name, given.Text, HelpFor(kTagTable[tag]))
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  write
      ->add_option(kDropOption, options->Drops,
                   "Remove every chunk of the tag KEY; may be given more than once")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  write->add_flag(kDropFileNameOption, options->DropFileName, "The same as --drop=filename");
  options->HeaderPtrOption =
      write
          ->add_option(kHeaderPtrOption, options->HeaderPtr,
                       "The chunk the header size designates: " + HeaderPtrOptionNames())
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  options->FromNameOption =
      write
          ->add_option(kFromNameOption, options->FromName,
                       "Set tags from each file's name, read through PATTERN, e.g. '%{track} - %{title}'")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddWritingOptions(*write, options->Writing, true);
  AddFileNaming(*write, options->Naming, "VQF files to write, in this order");
  write->callback([options, &exitCode] { exitCode = RunWrite(*options); });
}

}  // namespace belvane::cli
