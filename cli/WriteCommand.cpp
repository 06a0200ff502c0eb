/*
 * Defines the write subcommand: its options, the checks on them, and the run over the named files.
 * Parsing fills a WriteOptions, from which EditsGathered makes the edits common to all files, and
 * WithCopiedTags lays those over the tags of another file. RunWrite then turns each named file
 * into a PlannedFile and hands the list to RunPlanned. What depends on a file's own content, its
 * conditions and templates, is left to a planner that runs later. Faults in the options end the
 * run with a usage error before any plan is made.
 */
#include "cli/WriteCommand.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/BatchRun.h"
#include "cli/Conditions.h"
#include "cli/Expansion.h"
#include "cli/FileNaming.h"
#include "cli/FolderPositions.h"
#include "cli/HelpFormat.h"
#include "cli/Jobs.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/PlannedFile.h"
#include "cli/TagsFrom.h"
#include "cli/WritePlanner.h"
#include "cli/WritingOptions.h"
#include "io/FileSystem.h"
#include "vqf/GivenText.h"
#include "vqf/HeaderPtrChoice.h"
#include "vqf/HeaderSummary.h"
#include "vqf/Mask.h"
#include "vqf/NamePattern.h"
#include "vqf/TagTable.h"
#include "vqf/TagsFromName.h"

namespace belvane::cli {
namespace {

constexpr const char* kWriteCommand = "write";
constexpr const char* kDropOption = "--drop";
constexpr const char* kDropFileNameOption = "--drop-filename";
constexpr const char* kHeaderPtrOption = "--header-ptr";
constexpr const char* kFromNameOption = "--from-name";
constexpr const char* kExpandOption = "--expand";
constexpr const char* kTagsFromOption = "--tags-from";
constexpr const char* kKeysOption = "--keys";
constexpr const char* kIsNotOneOf = " is not one of ";
constexpr const char* kIsNoTagsKey = " is no tag's key; the keys are ";
constexpr const char* kNothingToWrite =
    "nothing to write; give a tag as --KEY=TEXT, --drop=KEY, --header-ptr, --from-name or --tags-from "
    "(belvane-cli help write lists them)";

// One tag's --KEY=TEXT.
struct TagOption {
  std::string Name;
  CLI::Option* Option = nullptr;
  std::string Text;
  // Asks the parser and not Text, so an option given with an empty text still counts.
  bool Given() const { return Option->count() > 0; }
};

struct WriteOptions {
  std::array<TagOption, kTagCount> Tags;
  std::vector<std::string> Drops;
  bool DropFileName = false;
  CLI::Option* HeaderPtrOption = nullptr;
  // Looked at only when --header-ptr was given; without it the edits' header pointer is left as it
  // was.
  std::string HeaderPtr = kHeaderPtrEntries.front().OptionName;
  CLI::Option* FromNameOption = nullptr;
  std::string FromName;
  bool Expand = false;
  CLI::Option* TagsFromOption = nullptr;
  std::string TagsFrom;
  std::optional<std::string> Keys;
  Conditions If;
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
  // Keeps a reference, so `options` must outlive this object.
  explicit EditsGathered(const WriteOptions& options) : options_(options) {}

  // The edits the options give; with --expand the tags' templates go to `expansion` instead.
  std::optional<TagEdits> Gather(Expansion& expansion) {
    TagEdits edits;
    for (TagIndex tag = 0; tag < kTagCount; ++tag) {
      const TagOption& given = options_.Tags[tag];
      if (!given.Given()) continue;
      // A template has no final text until a file is known, so nothing is converted or written
      // into `edits` here. Each file's planner fills it in later.
      if (options_.Expand) {
        AddTemplate(expansion, tag, given);
        continue;
      }
      std::string refusal;
      if (const auto stored = StoredText(tag, given.Text, refusal)) {
        edits.Write(tag, *stored);
      } else {
        Refuse(given.Name, refusal);
      }
    }
    // The order against the loop above does not matter, since a tag that is both given and dropped
    // is refused.
    GatherDrops(edits);
    if (options_.HeaderPtrOption->count() > 0) {
      if (const auto choice = HeaderPtrChoiceNamed(options_.HeaderPtr)) {
        edits.HeaderPtr = *choice;
      } else {
        Refuse(kHeaderPtrOption, "\"" + options_.HeaderPtr + "\"" + kIsNotOneOf + HeaderPtrOptionNames());
      }
    }
    // Tested only at the end, so that one run reports the faults of all these options and not just
    // the first.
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
      // Both tests are needed. A dropped tag shows only as a change in `edits`, while under
      // --expand a given tag has a template and no edit yet.
      if (!edits.Of(tag).Change && !options_.Tags[tag].Given()) continue;
      // A change without the tag's own option can only come from a drop. With --title=X and a
      // pattern holding %{title}, the message names --title; with --drop=title it names --drop.
      const std::string by = options_.Tags[tag].Given() ? options_.Tags[tag].Name : kDropOption;
      Refuse(kFromNameOption, std::string("%{") + kTagTable[tag].Key + "} sets the tag " + by + " sets too");
      return std::nullopt;
    }
    return pattern;
  }

 private:
  // A template that cannot be read is refused under its tag's option, and the loop in Gather goes
  // on to the next tag.
  void AddTemplate(Expansion& expansion, TagIndex tag, const TagOption& given) {
    try {
      expansion.Add(tag, given.Text);
    } catch (const TemplateError& error) {
      Refuse(given.Name, error.what());
    }
  }

  void GatherDrops(TagEdits& edits) {
    // Each with the option as it was given.
    std::vector<std::pair<std::string, std::string>> drops;
    // The second text is what a refusal quotes: key album gives --drop=album, while
    // --drop-filename keeps its own spelling although it removes a tag by the same path.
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

// --expand, --if and --keys do not count, as they only shape or limit edits that other options
// give.
bool AnythingToWrite(const WriteOptions& options) {
  for (const TagOption& given : options.Tags)
    if (given.Given()) return true;
  return !options.Drops.empty() || options.DropFileName || options.HeaderPtrOption->count() > 0 ||
         options.FromNameOption->count() > 0 || options.TagsFromOption->count() > 0;
}

// `over`'s tag edits laid over `base`'s: each tag it changes.
void OverlayTags(TagEdits& base, const TagEdits& over) {
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const TagEditView edit = over.Of(tag);
    // The chunk flag goes along with the text, so the whole edit is carried over and not just its
    // text.
    if (edit.Change) base.Set(tag, true, *edit.Text, edit.WritesChunk);
  }
}

// What --tags-from copies, under what the other options give; nothing, after saying why, when
// its file or --keys cannot be read.
std::optional<TagEdits> WithCopiedTags(const WriteOptions& options, const TagEdits& given) {
  // Without --tags-from no file is read and the given edits pass through as they are.
  if (options.TagsFromOption->count() == 0) return given;
  std::string refusal;
  const std::optional<CopiedKeys> keys = ReadCopiedKeys(options.Keys, refusal);
  if (!keys) {
    ReportAbout(kKeysOption, refusal);
    return std::nullopt;
  }
  HeaderSummary source;
  try {
    InspectHeader(options.TagsFrom, source);
  } catch (const std::exception& error) {
    ReportAbout(options.TagsFrom, error.what());
    return std::nullopt;
  }
  TagEdits edits;
  if (std::optional<std::string> fault = CopyTags(source, *keys, edits)) {
    ReportAbout(kTagsFromOption, *fault);
    return std::nullopt;
  }
  // The copied tags lie underneath, so --tags-from=a.vqf --title=X takes the title X and the rest
  // from a.vqf. Templates of --expand are not in `given`; they are filled in over these edits file
  // by file.
  OverlayTags(edits, given);
  // --header-ptr=default too keeps each file's own.
  if (options.HeaderPtrOption->count() > 0) edits.HeaderPtr = given.HeaderPtr;
  return edits;
}

int RunWrite(WriteOptions& options) {
  const auto limit = WaitLimit(options.Writing);
  EditsGathered gathered(options);
  Expansion expansion;
  const std::optional<TagEdits> given = gathered.Gather(expansion);
  const bool conditionsRead = options.If.Read();
  // Tested after all three have run, so one run can report the faults of each. Past this line
  // `limit` and `given` may be dereferenced.
  if (!limit || !given || !conditionsRead) return kUsageError;
  std::optional<NamePattern> pattern;
  if (options.FromNameOption->count() > 0 && !(pattern = gathered.Pattern(*given))) return kUsageError;
  if (!AnythingToWrite(options)) return RefuseUsage({kWriteCommand, kNothingToWrite});
  if (!NamesSomeFile(options.Naming)) return RefuseUsage({kWriteCommand, kNoFileNamed});
  // The source is read once, after the other options have passed their checks, and every file's
  // edits start from that one reading.
  const std::optional<TagEdits> edits = WithCopiedTags(options, *given);
  if (!edits) return kUsageError;

  // Holds references to the conditions and to `expansion`. The planners made below carry copies of
  // it, so both must live until RunPlanned returns.
  const FileChoices choices{options.If, expansion};
  FolderPositions positions;
  const auto shared = std::make_shared<const TagEdits>(*edits);
  const bool dryRun = options.Writing.DryRun;
  // A dry run's looks are made together once every file is named, so they overlap.
  constexpr bool kLookLater = false;
  std::vector<PlannedFile> files;
  const NamingResult named = ForEachNamedFile(options.Naming, [&](const NamedFile& file) {
    const std::string& path = file.Path;
    // Files point at one const set of edits; only a name pattern gives a file a copy of its own,
    // because it adds tags that differ from file to file.
    std::shared_ptr<const TagEdits> fileEdits = shared;
    std::optional<std::string> refusal;
    if (pattern) {
      auto fromName = std::make_shared<TagEdits>(*edits);
      refusal = AddTagsFromName(*pattern, options.FromName, path, *fromName);
      fileEdits = std::move(fromName);
    }
    // With no conditions or templates the refusal is final at once. Otherwise it goes to the
    // planner, because a file that fails a condition must be passed over and not refused.
    if (!choices.Any() && refusal)
      return files.push_back({path, PlanKind::Refused, nullptr, {}, std::move(*refusal), {}});
    if (!choices.Any()) return files.push_back(PlanFixedEdits(file, std::move(fileEdits), kLookLater));
    std::optional<std::size_t> position;
    try {
      // Asked for only when a template uses the position. If it cannot be found, this file alone
      // is refused and the rest go on.
      if (expansion.NeedsPosition()) position = positions.Of(file.At);
    } catch (const std::exception& error) {
      return files.push_back({path, PlanKind::Refused, nullptr, {}, ReasonOf(error), {}});
    }
    // `fileEdits` is copied into both calls. Moving it into one could leave the other with a null
    // pointer, as the order in which arguments are evaluated is not fixed.
    files.push_back(
        PlanFixedEdits(file, fileEdits, kLookLater, PlannerFor(choices, path, fileEdits, position, refusal)));
  });
  // So far the files have only been planned, so a refused list ends the run before RunPlanned is
  // reached.
  if (named.ListRefused) return kUsageError;
  // The test for an empty list guards front(), whose path JobsFor is given.
  if (dryRun && !files.empty()) LookAsTheWriteWould(files, JobsFor(options.Writing.Jobs, files.front().Path));
  const int status = RunPlanned(files, options.Writing, *limit, false);
  // A file that failed while being named turns a status of 0 into 1. Another status stands, so a
  // run stopped with 130 still returns 130.
  return status == 0 && named.AnyFailed ? 1 : status;
}

}  // namespace

void AddWriteCommand(CLI::App& app, int& exitCode) {
  // The parser writes into these fields after this function has returned. The callback's copy of
  // the pointer keeps them alive until then, so it must go on capturing `options` by value.
  auto options = std::make_shared<WriteOptions>();
  CLI::App* write = app.add_subcommand(
      kWriteCommand, "Write the given tags into each file, through a temporary file in its directory.");
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    // The parser keeps a reference to this element's Text, so Tags must not move its elements; a
    // std::array never does.
    TagOption& given = options->Tags[tag];
    given.Name = std::string("--") + kTagTable[tag].Key;
    // Given twice, the last one stands, so an option an alias gives can be given again.
    given.Option = write->add_option(given.Name, given.Text, HelpFor(kTagTable[tag]))
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  // Each --drop takes exactly one key, so in `--drop album a.vqf` the file name is not taken as a
  // second key. Repeated ones add up, unlike the options where the last one stands.
  write
      ->add_option(kDropOption, options->Drops,
                   "Remove every chunk of the tag KEY; may be given more than once")
      ->type_name("KEY")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  write->add_flag(kDropFileNameOption, options->DropFileName, "The same as --drop=filename");
  options->HeaderPtrOption =
      write
          ->add_option(kHeaderPtrOption, options->HeaderPtr,
                       "The chunk the header size designates: " + HeaderPtrOptionNames())
          ->type_name("CHUNK")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  options->FromNameOption =
      write
          ->add_option(kFromNameOption, options->FromName,
                       "Set tags from each file's name, read through PATTERN, e.g. '%{track} - %{title}'")
          ->type_name("PATTERN")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  write->add_flag(kExpandOption, options->Expand,
                  "Read each tag's TEXT as a template of the file's keys and n, its place in its folder");
  options->TagsFromOption =
      write
          ->add_option(kTagsFromOption, options->TagsFrom,
                       "Copy the tags FILE holds, all but the stored file name unless --keys names them")
          ->type_name("FILE")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The parser itself refuses --keys without --tags-from, so RunWrite does not test for it.
  write
      ->add_option(kKeysOption, options->Keys,
                   "The keys --tags-from copies, e.g. album,author; filename and header_ptr too")
      ->type_name("LIST")
      ->needs(options->TagsFromOption);
  options->If.AddOption(*write);
  AddWritingOptions(*write, options->Writing, true);
  AddFileNaming(*write, options->Naming, "VQF files to write, in this order");
  write->footer(ListedForHelp("The keys of --if and --expand:", ShowKeyNames()) + "\n  and " +
                std::string(kPositionKey) + " in --expand, the file's place in its folder.");
  // `exitCode` is captured by reference and must still exist when the command line is parsed.
  write->callback([options, &exitCode] { exitCode = RunWrite(*options); });
}

}  // namespace belvane::cli
