// "Tags from names…" and "Rename from tags…": their dialogs and previews. The previews ask the
// core what the companion's dry runs ask (vqf/TagsFromName.h, vqf/RenamePreview.h), so the
// window and `belvane-cli write --dry-run --from-name`, `rename --dry-run --to` agree.
#include <optional>

#include "io/Paths.h"
#include "ui/AppliesTo.h"
#include "ui/TagText.h"
#include "ui/Unit1.h"
#include "ui/WindowTexts.h"
#include "vqf/HeaderSummary.h"
#include "vqf/NamePattern.h"
#include "vqf/RenamePreview.h"
#include "vqf/RewriteImage.h"
#include "vqf/TagsFromName.h"

namespace belvane::ui {
namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }

// Marks one row only. A pattern that can't be parsed concerns the whole preview and goes into
// PatternPreview::Fault instead.
QString Refused(const std::string& why) { return Text(texts::kMarkRefused).arg(ReadableText(why)); }

// The pattern `read` makes of `text`; nothing, the fault said once in `preview`, when the
// language refuses it.
std::optional<NamePattern> PatternOrFault(NamePattern (*read)(const std::string&), const std::string& text,
                                          PatternPreview& preview) {
  // Only TemplateError becomes a fault; other exceptions pass on to the caller. Both previews
  // return at once on nullopt, so a refused pattern yields the fault and no rows.
  try {
    return read(text);
  } catch (const TemplateError& error) {
    preview.Fault = ReadableText(error.what());
    return std::nullopt;
  }
}

// The tags `edits` write, in the pattern's order, as the window shows a tag.
QString TagsGiven(const NamePattern& pattern, const TagEdits& edits) {
  // Call this only after AddTagsFromName has filled `edits` through the same pattern without a
  // refusal: the text of each of the pattern's tags is dereferenced unchecked. Key and text go
  // into one arg() call, which fills both places in a single pass, so a "%1" or "%2" inside a
  // tag's text stays as it is. Two tags come out as "key: text; key: text".
  QStringList given;
  for (const TagIndex tag : pattern.Tags())
    given << Text(texts::kTagGiven)
                 .arg(QString::fromLatin1(kTagTable[tag].Key), TagToDisplay(*edits.Of(tag).Text));
  return given.join(Text(texts::kTagsJoined));
}

// The name the file at `path` (named `name`) gets from the tags `file` holds; nothing when it
// has that name already.
std::optional<std::string> NameFromFile(const NamePattern& pattern, File& file, const std::string& path) {
  HeaderSummary held;
  InspectHeader(file, held);
  std::string given = NameGivenBy(pattern, held, path);
  // PreviewRenames shows this nullopt as "unchanged". RenameFromTags makes the same comparison
  // when it renames.
  if (given == BaseNameOf(path)) return std::nullopt;
  return given;
}

}  // namespace

NamePreviewDialog* TForm1::OpenTagsFromNames() {
  const std::vector<std::string> names = FileListBox1->SelectedNames();
  if (names.empty() || batchRunning_) return nullptr;
  // The folder and the names are held by value in both callbacks, so the preview and the write
  // concern the files selected now, even if the list has changed by the time the dialog is
  // accepted.
  const std::string directory = FileListBox1->Directory();
  const PreviewTexts shown{Text(texts::kTagsFromNamesTitle).arg(AppliesTo(names)),
                           Text(texts::kReadingPattern), Text(texts::kTagsColumn), Text(texts::kWriteTags)};
  return OpenNamesDialog(
      shown, readingPattern_,
      [this, directory, names](const std::string& pattern) {
        return PreviewTagsFromNames(directory, names, pattern);
      },
      [this, directory, names](const std::string& pattern) {
        WriteTagsFromNames(directory, names, pattern);
      });
}

NamePreviewDialog* TForm1::OpenRenameFromTags() {
  const std::vector<std::string> names = FileListBox1->SelectedNames();
  if (names.empty() || batchRunning_) return nullptr;
  const std::string directory = FileListBox1->Directory();
  const PreviewTexts shown{Text(texts::kRenameFromTagsTitle).arg(AppliesTo(names)),
                           Text(texts::kNamingPattern), Text(texts::kNewNameColumn), Text(texts::kRename)};
  // The naming pattern is remembered apart from the reading one, so each dialog reopens with its
  // own last text.
  return OpenNamesDialog(
      shown, namingPattern_,
      [this, directory, names](const std::string& pattern) {
        return PreviewRenames(directory, names, pattern);
      },
      [this, directory, names](const std::string& pattern) { RenameFromTags(directory, names, pattern); });
}

NamePreviewDialog* TForm1::OpenNamesDialog(const PreviewTexts& texts, QString& remembered,
                                           Previewer previewer,
                                           std::function<void(const std::string& pattern)> carryOut) {
  // An empty pattern is not kept across openings: a field closed empty stores an empty text, and
  // the next opening starts from the default again. The parameter `texts` doesn't hide the
  // namespace here, because a name before "::" is looked up among namespaces and types only.
  if (remembered.isEmpty()) remembered = Text(texts::kDefaultPattern);
  auto* dialog = new NamePreviewDialog(this, texts, remembered, std::move(previewer));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // `remembered` is captured by reference and used after this function has returned, so callers
  // must pass a member of the form and never a local. QDialog::finished comes on rejection too, so
  // a cancelled dialog's text is remembered as well.
  connect(dialog, &QDialog::finished, this,
          [&remembered, dialog] { remembered = dialog->PatternEdit()->text(); });
  connect(dialog, &QDialog::accepted, this, [this, dialog, carryOut = std::move(carryOut)] {
    // After the dialog has gone, as "All tags" does: the work's own event loop would delete
    // it under its closing otherwise.
    QMetaObject::invokeMethod(
        this,
        [this, carryOut, pattern = dialog->Pattern()] { application_.Guarded([&] { carryOut(pattern); }); },
        Qt::QueuedConnection);
  });
  namesDialog_ = dialog;
  // open() returns at once, so the caller gets a dialog that is still showing; its outcome arrives
  // through the signals connected above.
  dialog->open();
  return dialog;
}

PatternPreview TForm1::PreviewTagsFromNames(const std::string& directory,
                                            const std::vector<std::string>& names, const std::string& text) {
  PatternPreview preview;
  const std::optional<NamePattern> pattern = PatternOrFault(&NamePattern::ForReading, text, preview);
  if (!pattern) return preview;
  for (const std::string& name : names) {
    PreviewRow row{ReadableText(name), {}, {}};
    // Fresh for each name, so one file's tags can't carry over into the next row.
    TagEdits edits;
    if (const std::optional<std::string> refusal = AddTagsFromName(*pattern, text, name, edits)) {
      row.Mark = Refused(*refusal);
    } else {
      // Set before the file is opened, so a row whose file then fails shows both the tags and the
      // refusal.
      row.Result = TagsGiven(*pattern, edits);
      try {
        const DiskFilePtr file = fileSystem_->OpenReadOnly(JoinPath(directory, name));
        const bool changes = WouldChange(*file, edits);
        file->Close();
        if (!changes) row.Mark = Text(texts::kMarkUnchanged);
        // Reached only when the open, the comparison and the close have not thrown. One changing
        // file is enough: with only the second of three changing, the flag goes false, true, true.
        preview.AnyChange = preview.AnyChange || changes;
      } catch (const std::exception& error) {
        row.Mark = Refused(error.what());
      }
    }
    preview.Rows.push_back(std::move(row));
  }
  return preview;
}

PatternPreview TForm1::PreviewRenames(const std::string& directory, const std::vector<std::string>& names,
                                      const std::string& text) {
  PatternPreview preview;
  const std::optional<NamePattern> pattern = PatternOrFault(&NamePattern::ForNaming, text, preview);
  if (!pattern) return preview;
  // One object looks at all the files, in the order in which RenameFromTags renames them.
  RenamePreview renames(*fileSystem_);
  for (const std::string& name : names) {
    PreviewRow row{ReadableText(name), {}, {}};
    const std::string path = JoinPath(directory, name);
    try {
      const PreviewedRename look =
          renames.Look(path, [&](File& file) { return NameFromFile(*pattern, file, path); });
      if (look.Renamed) row.Result = ReadableText(BaseNameOf(*look.Renamed));
      // A taken name is also a refusal, so it has to be tested before the general case to be
      // marked as a clash. An empty Refusal compares unequal and falls through.
      if (look.Refusal == messages::kNameTaken) {
        row.Mark = Text(texts::kMarkClash).arg(ReadableText(*look.Refusal));
      } else if (look.Refusal) {
        row.Mark = Refused(*look.Refusal);
      } else if (!look.Renamed) {
        row.Result = row.File;
        row.Mark = Text(texts::kMarkUnchanged);
      } else {
        // Only a new name without a refusal counts as a change; clashes, refusals and unchanged
        // names leave the flag alone.
        preview.AnyChange = true;
      }
    } catch (const std::exception& error) {
      // A failure marks its own row, and the loop goes on with the remaining files.
      row.Mark = Refused(error.what());
    }
    preview.Rows.push_back(std::move(row));
  }
  return preview;
}

// Each entry reads its tags from its name in its turn, as write --from-name plans a file.
void TForm1::WriteTagsFromNames(const std::string& directory, const std::vector<std::string>& names,
                                const std::string& text) {
  // Parsed once and shared by the plans of all entries; const, since they only read it. A pattern
  // that doesn't parse throws here, before any entry is made.
  const auto pattern = std::make_shared<const NamePattern>(NamePattern::ForReading(text));
  std::vector<BatchEntry> entries;
  for (const std::string& name : names) {
    BatchEntry entry;
    entry.Name = name;
    // The plan runs later, inside the batch, so it owns copies of all it needs. It ignores the
    // file and its status because the tags come from the name alone.
    entry.Plan = [pattern, text, name](File&, const FileStatus&) {
      auto edits = std::make_shared<TagEdits>();
      // A refusal is a plan with null edits and the reason; a successful plan has edits and an
      // empty reason.
      if (std::optional<std::string> refusal = AddTagsFromName(*pattern, text, name, *edits))
        return FilePlan{nullptr, std::move(*refusal)};
      return FilePlan{std::move(edits), {}};
    };
    entries.push_back(std::move(entry));
  }
  // Goes the same way as the Write button, so a batch that replaces a file also becomes the one
  // that "Undo last Write" takes back.
  WriteEntries(directory, entries);
}

}  // namespace belvane::ui
