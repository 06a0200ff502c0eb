// The file list's menu: "Undo last Write" (Ctrl+Z); "All tags…", "Tags from names…" and
// "Rename from tags…" on the selected files; and "Refresh" (F5).
#include <QFileInfo>

#include <set>

#include "io/Paths.h"
#include "ui/AppliesTo.h"
#include "ui/TagText.h"
#include "ui/Unit1.h"
#include "ui/WindowTexts.h"
#include "vqf/Batch.h"
#include "vqf/HeaderSummary.h"

namespace belvane::ui {
namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }

QString ShownText(const HeaderSummary& summary, TagIndex tag) {
  const std::string& bytes = summary.Text(tag);
  return kTagTable[tag].Kind == TagKind::Comment ? CommentToDisplay(bytes) : TagToDisplay(bytes);
}

// What a tag is in one file, to tell whether the files agree on it.
std::pair<bool, std::string> TagOf(const HeaderSummary& summary, TagIndex tag) {
  return {summary.Holds(tag), summary.Text(tag)};
}

}  // namespace

void TForm1::CreateFileListMenu() {
  fileListMenu_ = new QMenu(this);
  fileListMenu_->setObjectName(QStringLiteral("FileListMenu"));
  undoAction_ = fileListMenu_->addAction(QString());
  undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  // The list's alone, so the fields keep Ctrl+Z for their own text.
  undoAction_->setShortcutContext(Qt::WidgetShortcut);
  FileListBox1->addAction(undoAction_);
  connect(undoAction_, &QAction::triggered, this,
          [this] { application_.Guarded([this] { UndoLastWrite(); }); });
  fileListMenu_->addSeparator();
  allTagsAction_ = fileListMenu_->addAction(QString());
  connect(allTagsAction_, &QAction::triggered, this, [this] { OpenAllTags(); });
  tagsFromNamesAction_ = fileListMenu_->addAction(QString());
  connect(tagsFromNamesAction_, &QAction::triggered, this, [this] { OpenTagsFromNames(); });
  renameAction_ = fileListMenu_->addAction(QString());
  connect(renameAction_, &QAction::triggered, this, [this] { OpenRenameFromTags(); });
  fileListMenu_->addSeparator();
  refreshAction_ = fileListMenu_->addAction(QString());
  refreshAction_->setShortcut(QKeySequence(Qt::Key_F5));
  // The window's own too, so F5 works while the menu is closed.
  addAction(refreshAction_);
  connect(refreshAction_, &QAction::triggered, this, [this] { RefreshFolder(); });
  UpdateFileListMenu();
}

void TForm1::UpdateFileListMenu() {
  const int selected = FileListBox1->SelectedCount();
  const std::optional<std::string> focused = FileListBox1->FocusedSelectedName();
  if (selected == 0) {
    allTagsAction_->setText(Text(texts::kAllTagsOfNone));
  } else if (selected == 1) {
    const std::vector<std::string> names = FileListBox1->SelectedNames();
    allTagsAction_->setText(Text(texts::kAllTagsOfFile).arg(ReadableText(names.front())));
  } else {
    allTagsAction_->setText(Text(texts::kAllTagsOfFiles).arg(selected));
  }
  const QString appliesTo = AppliesTo(FileListBox1->SelectedNames());
  tagsFromNamesAction_->setText(Text(texts::kTagsFromNames).arg(appliesTo));
  renameAction_->setText(Text(texts::kRenameFromTags).arg(appliesTo));
  for (QAction* action : {allTagsAction_, tagsFromNamesAction_, renameAction_})
    action->setEnabled(selected > 0 && !batchRunning_);
  const std::string& folder = FileListBox1->Directory();
  refreshAction_->setText(
      Text(texts::kRefreshFolder).arg(ReadableText(folder == "/" ? folder : BaseNameOf(folder))));
  UpdateUndoAction();
}

void TForm1::UpdateUndoAction() {
  const std::vector<BatchEntry>& kept = lastWrite_.Entries();
  const int count = static_cast<int>(kept.size());
  if (lastWrite_.Replaced() == 0) {
    undoAction_->setText(Text(texts::kUndoNothing));
  } else if (lastWrite_.NotKept() > 0) {
    undoAction_->setText(Text(texts::kUndoSomeFiles).arg(count).arg(lastWrite_.Replaced()));
  } else if (count == 1) {
    undoAction_->setText(Text(texts::kUndoFile).arg(ReadableText(kept.front().Name)));
  } else {
    undoAction_->setText(Text(texts::kUndoFiles).arg(count));
  }
  undoAction_->setEnabled(count > 0 && !batchRunning_);
}

void TForm1::ShowFileListMenu(const QPoint& global) {
  if (batchRunning_) return;
  UpdateFileListMenu();
  fileListMenu_->popup(global);
}

void TForm1::RefreshFolder() {
  if (batchRunning_) return;
  application_.Guarded([this] { DirectoryListBox1->Refresh(); });
}

// A batch of its own, so its undo gives the batch back. The files not kept are told first,
// once for all of them: a box each could be thousands.
void TForm1::UndoLastWrite() {
  if (batchRunning_ || lastWrite_.Entries().empty()) return;
  const BatchUndo undoing = lastWrite_;
  if (undoing.NotKept() > 0)
    application_.MessageBox(Text(texts::kUndoNotKept).arg(undoing.NotKept()), application_.Title(),
                            MessageIcon::Warning);
  WriteEntries(undoing.Directory(), undoing.Entries());
}

std::vector<QString> TForm1::FieldTexts() const {
  std::vector<QString> shown;
  for (const TagField& tag : tagFields_)
    shown.push_back(tag.memo ? tag.memo->toPlainText() : tag.edit->text());
  return shown;
}

void TForm1::ShowInField(const TagField& tag, const QString& text) {
  if (tag.memo) tag.memo->setPlainText(text);
  if (tag.edit) {
    tag.edit->setText(text);
    tag.edit->setCursorPosition(0);
  }
}

TagStarts TForm1::StartsForAllTags(const std::vector<std::string>& names) {
  const std::string focusedName = FileListBox1->FocusedSelectedName().value_or(names.front());
  HeaderSummary focused;
  std::array<std::set<std::pair<bool, std::string>>, kTagCount> seen;
  for (const std::string& name : names) {
    HeaderSummary summary;
    try {
      InspectHeader(JoinPath(FileListBox1->Directory(), name), summary, *fileSystem_);
    } catch (const Error& error) {
      // A file that cannot be read is left out of the comparison, and its write will say so.
      application_.MessageBox(ReadableText(FailureMessage(name, error.what())), QStringLiteral("Error..."),
                              MessageIcon::Error);
      continue;
    }
    for (TagIndex tag = 0; tag < kTagCount; ++tag) seen[tag].insert(TagOf(summary, tag));
    if (name == focusedName) focused = summary;
  }
  TagStarts starts;
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const bool different = seen[tag].size() > 1;
    starts[tag] = {different ? QString() : ShownText(focused, tag), different};
  }
  // The five follow the main window: a text edited there is what the dialog starts with.
  const std::vector<QString> fields = FieldTexts();
  for (std::size_t i = 0; i < tagFields_.size(); ++i) {
    const TagIndex tag = tagFields_[i].tag;
    if (fields[i] != ShownText(shown_, tag)) starts[tag] = {fields[i], false};
  }
  return starts;
}

AllTagsDialog* TForm1::OpenAllTags() {
  const std::vector<std::string> names = FileListBox1->SelectedNames();
  if (names.empty() || batchRunning_) return nullptr;
  const QString title = names.size() == 1 ? Text(texts::kAllTagsOfFile).arg(ReadableText(names.front()))
                                          : Text(texts::kAllTagsOfFiles).arg(names.size());
  auto* dialog = new AllTagsDialog(this, title.chopped(1), StartsForAllTags(names));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  const std::vector<QString> before = FieldTexts();
  dialog->TextEdited = [this](TagIndex tag, const QString& text) {
    for (const TagField& field : tagFields_)
      if (field.tag == tag) ShowInField(field, text);
  };
  connect(dialog, &QDialog::rejected, this, [this, before] {
    for (std::size_t i = 0; i < tagFields_.size(); ++i) ShowInField(tagFields_[i], before[i]);
  });
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    application_.Guarded([&] {
      // After the dialog has gone: the batch's own event loop would delete it under its
      // closing otherwise.
      QMetaObject::invokeMethod(
          this, [this, edits = dialog->Edits()] { application_.Guarded([&] { RunBatch(edits); }); },
          Qt::QueuedConnection);
    });
  });
  allTags_ = dialog;
  dialog->open();
  return dialog;
}

}  // namespace belvane::ui
