#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "io/Paths.h"
#include "ui/DirectoryScan.h"
#include "ui/TagText.h"
#include "ui/TimeLimit.h"
#include "vqf/Batch.h"

namespace belvane::ui {
namespace {

// A text longer than the edit shows its beginning, not the end where setText leaves the cursor.
void ShowInEdit(QLineEdit& edit, const std::string& tag) {
  edit.setText(TagToDisplay(tag));
  edit.setCursorPosition(0);
}

}  // namespace

TForm1::TForm1(Application& application, std::string startDirectory)
    : application_(application), startDirectory_(std::move(startDirectory)), dpi_(logicalDpiY()) {
  setObjectName(QStringLiteral("Form1"));
  inputHold_ = new InputHold(*this);
  CreateControls();
  LinkFileControls();
  ConnectHandlers();
  CreateFileListMenu();
  FormCreate();
  DirectoryListBox1->setFocus();
}

void TForm1::LinkFileControls() {
  DirectoryListBox1->OpenRequested = [this](const std::string& path) { OpenDirectory(path); };
  DirectoryListBox1->Moved = [this](const std::string& directory, NameBlock files) {
    DriveComboBox1->ShowDirectory(directory);
    FileListBox1->SetDirectory(directory, std::move(files));
  };
  DriveComboBox1->DriveChosen = [this](const std::string& directory) { ChooseDrive(directory); };
  DriveComboBox1->ShownDriveGone = [this](const std::string& mountPoint) { LeaveGoneDrive(mountPoint); };
  FileListBox1->Inspect = [this] { return InspectGuarded(); };
  FileListBox1->MenuRequested = [this](const QPoint& global) { ShowFileListMenu(global); };
}

void TForm1::ConnectHandlers() {
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(CheckBox_Title, &QCheckBox::toggled, this, &TForm1::CheckBox_TitleClick);
  connect(CheckBox_Author, &QCheckBox::toggled, this, &TForm1::CheckBox_AuthorClick);
  connect(CheckBox_Copyright, &QCheckBox::toggled, this, &TForm1::CheckBox_CopyrightClick);
  connect(CheckBox_Comment, &QCheckBox::toggled, this, &TForm1::CheckBox_CommentClick);
  connect(CheckBox_File, &QCheckBox::toggled, this, &TForm1::CheckBox_FileClick);
  connect(ExitButton, &QPushButton::clicked, this, &TForm1::ExitButtonClick);
  connect(WriteButton, &QPushButton::clicked, this,
          [this] { application_.Guarded([this] { WriteButtonClick(); }); });
}

void TForm1::SetFileSystem(FileSystem& fileSystem) {
  fileSystem_ = &fileSystem;
  DirectoryListBox1->SetFileSystem(fileSystem);
}

bool TForm1::OpenDirectory(const std::string& path) {
  return application_.Guarded([&] { DirectoryListBox1->Open(path); });
}

// A drive that does not answer is not taken: the box goes back to the drive shown, so the
// same drive can be chosen again.
void TForm1::ChooseDrive(const std::string& directory) {
  application_.Guarded([&] {
    try {
      DirectoryListBox1->Open(directory);
    } catch (const NoAnswer&) {
      DriveComboBox1->ShowDirectory(DirectoryListBox1->Directory());
      throw;
    }
  });
}

// The folder on show went with its drive: the lists move to the folder the drive was mounted
// in, as a person would go back up, so they never show files that are no longer there. A batch
// under way keeps the lists it writes from.
void TForm1::LeaveGoneDrive(const std::string& mountPoint) {
  if (batchRunning_) return;
  OpenDirectory(DirectoryOf(mountPoint));
}

void TForm1::FormCreate() { ComboBox1->setCurrentIndex(0); }

void TForm1::Button1Click() { FileListBox1->selectAll(); }

void TForm1::CheckBox_TitleClick() { SetFieldBackground(Edit_Title, CheckBox_Title->isChecked()); }

void TForm1::CheckBox_AuthorClick() { SetFieldBackground(Edit_Author, CheckBox_Author->isChecked()); }

void TForm1::CheckBox_CopyrightClick() {
  SetFieldBackground(Edit_Copyright, CheckBox_Copyright->isChecked());
}

void TForm1::CheckBox_CommentClick() { SetFieldBackground(Memo_Comment, CheckBox_Comment->isChecked()); }

void TForm1::CheckBox_FileClick() {
  SetFieldBackground(Edit_File, CheckBox_File->isChecked());
  CheckBox_Perm->setEnabled(CheckBox_File->isChecked());
}

void TForm1::ExitButtonClick() { close(); }

bool TForm1::InspectGuarded() {
  return application_.Guarded([this] { FileListBox1Change(); });
}

void TForm1::ShowFile(const std::string& name) {
  if (name.empty() || !FileListBox1->ClickName(name)) return;
  FileListBox1->setFocus();
}

void TForm1::FileListBox1Change() {
  ClearDisplay();
  const auto name = FileListBox1->FocusedSelectedName();
  if (!name) {
    ComboBox1->setCurrentIndex(0);
    return;
  }
  HeaderSummary summary;
  try {
    InspectHeader(JoinPath(FileListBox1->Directory(), *name), summary, *fileSystem_);
  } catch (...) {
    // What the walk found before the failure stays on show.
    ShowSummary(summary);
    throw;
  }
  ShowSummary(summary);
}

void TForm1::FindTagFields() {
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const TagRow& row = kTagTable[tag];
    if (!row.Control) continue;
    auto* field = findChild<QWidget*>(QString::fromLatin1(row.Control));
    auto* memo = row.Kind == TagKind::Comment ? dynamic_cast<CommentMemo*>(field) : nullptr;
    auto* edit = row.Kind == TagKind::Comment ? nullptr : dynamic_cast<QLineEdit*>(field);
    auto* change = findChild<QCheckBox*>(QString::fromLatin1(row.ChangeBox));
    if ((memo || edit) && change) tagFields_.push_back({tag, edit, memo, change});
  }
}

void TForm1::ClearDisplay() {
  for (const TagField& tag : tagFields_) {
    if (tag.edit) tag.edit->clear();
    if (tag.memo) tag.memo->clear();
  }
  for (QLabel* display : {StaticText1, StaticText3, StaticText4, StaticText5}) display->clear();
  CheckBox_Perm->setChecked(false);
  shown_ = HeaderSummary();
}

void TForm1::ShowSummary(const HeaderSummary& summary) {
  shown_ = summary;
  for (const TagField& tag : tagFields_) {
    if (tag.edit) ShowInEdit(*tag.edit, summary.Text(tag.tag));
    if (tag.memo) tag.memo->ShowComment(summary.Text(tag.tag));
    if (kTagTable[tag.tag].Kind == TagKind::FileName) CheckBox_Perm->setChecked(summary.Holds(tag.tag));
  }
  StaticText1->setText(TagToDisplay(summary.HeaderPtr));
  StaticText3->setText(TagToDisplay(summary.Channels));
  StaticText4->setText(TagToDisplay(summary.KbpsPerChannel));
  StaticText5->setText(TagToDisplay(summary.SampleRate));
}

TagEdits TForm1::GatherTagEdits() const {
  TagEdits edits;
  for (const TagField& tag : tagFields_) {
    const TagRow& row = kTagTable[tag.tag];
    std::string text = tag.memo ? tag.memo->CommentBytes() : FieldToTag(tag.edit->text(), row.Noun);
    const bool keep = row.Kind != TagKind::FileName || CheckBox_Perm->isChecked();
    edits.Set(tag.tag, tag.change->isChecked(), std::move(text), keep);
  }
  edits.HeaderPtr = HeaderPtrChoiceAt(ComboBox1->currentIndex());
  return edits;
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_ || event->spontaneous()) return;
  shownOnce_ = true;
  CentreOnScreen();
  application_.Guarded([this] { OpenStartDirectory(); });
}

// A start folder that cannot be entered is reported once; the window then opens on the
// nearest folder above it that can be, its drive chosen with it. Below a mount that does not
// answer no folder would, so the search goes on above that mount.
void TForm1::OpenStartDirectory() {
  std::string path = startDirectory_.empty() ? LastWorkingDirectory() : startDirectory_;
  bool answered = true;
  const auto open = [&](const std::string& folder) {
    try {
      DirectoryListBox1->Open(folder);
    } catch (const NoAnswer&) {
      answered = false;
      throw;
    }
  };
  if (application_.Guarded([&] { open(path); })) return;
  if (path.empty() || path.front() != '/') path = JoinPath(LastWorkingDirectory(), path);
  for (;;) {
    const std::string above = DirectoryOf(answered ? path : MountPointOf(DriveComboBox1->Volumes(), path));
    if (above == path) return;
    path = above;
    answered = true;
    try {
      open(path);
      return;
    } catch (const Error&) {
      // Already reported for the start folder; try the next one up.
    }
  }
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  CentreOnceFramed();
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) CentreOnceFramed();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (batchRunning_) {
    // While the file waits for another writer nothing of it is written yet, so the wait ends
    // and the window closes once the batch has let go; a file being written is seen through.
    WriteStage waiting = WriteStage::WaitingForTurn;
    writeStage_.compare_exchange_strong(waiting, WriteStage::Closing);
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace belvane::ui
