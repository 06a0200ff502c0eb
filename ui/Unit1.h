#pragma once
// The main window, Form1: drive, directory and file lists, the inspection display, the tag
// fields with their "Change" boxes, the header pointer selector and the batch write. Unit1 is
// the window's source: Unit1.cpp its handlers, Unit1Layout.cpp its controls and their places,
// Unit1Write.cpp its "Write".
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/FileSystem.h"
#include "io/WriterTurn.h"
#include "ui/AllTagsDialog.h"
#include "ui/Application.h"
#include "ui/BatchThread.h"
#include "ui/CommentMemo.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/FileListBox.h"
#include "ui/InputHold.h"
#include "ui/NamePreviewDialog.h"
#include "vqf/BatchUndo.h"
#include "vqf/HeaderSummary.h"
#include "vqf/Rewrite.h"
#include "vqf/TagTable.h"

namespace belvane::ui {

// The class of the main window.
class TForm1 : public QWidget {
 public:
  // Showing the window fills the file controls with `startDirectory`, the working
  // directory when it is empty.
  explicit TForm1(Application& application, std::string startDirectory = {});

  // Moves the linked file controls; an error goes to the standard error box. False when
  // one did.
  bool OpenDirectory(const std::string& path);
  // Shows the file `name` of the listed folder as a click on it would, the file list
  // focused; a name not listed changes nothing.
  void ShowFile(const std::string& name);
  // What a write applies, taken from the controls as they stand.
  TagEdits GatherTagEdits() const;
  bool BatchRunning() const { return batchRunning_; }
  // What the window reads and the batch writes through; tests give one that fails or waits
  // on demand. It must outlive the window.
  void SetFileSystem(FileSystem& fileSystem);
  // Design pixels of a 120 ppi screen to this screen's logical pixels.
  int Scaled(int design) const;

  // The controls' first values once they all exist: the selector on "(default)".
  void FormCreate();
  // "Select all": every listed file selected.
  void Button1Click();
  void CheckBox_TitleClick();
  void CheckBox_AuthorClick();
  void CheckBox_CopyrightClick();
  void CheckBox_CommentClick();
  void CheckBox_FileClick();
  void ExitButtonClick();
  // A click in the file list: the clicked file inspected and shown.
  void FileListBox1Change();
  void WriteButtonClick();

  // The file list's menu, shown at `global`: what it offers says what it applies to.
  void ShowFileListMenu(const QPoint& global);
  QMenu* FileListMenu() const { return fileListMenu_; }
  // "All tags…" on the selected files, the focused one's tags shown; none while nothing is
  // selected. The dialog is window-modal and goes when it closes.
  AllTagsDialog* OpenAllTags();
  AllTagsDialog* AllTags() const { return allTags_; }
  // "Tags from names…" and "Rename from tags…" on the selected files: a pattern and the
  // preview of what it does to each, made by the companion's own rules. The dialog is
  // window-modal and goes when it closes; none while nothing is selected or a batch runs.
  // A rename is not undone by "Undo last Write".
  NamePreviewDialog* OpenTagsFromNames();
  NamePreviewDialog* OpenRenameFromTags();
  NamePreviewDialog* NamesDialog() const { return namesDialog_; }
  // "Refresh" (F5): the folder shown read afresh, as a move to it would read it.
  void RefreshFolder();
  // "Undo last Write" (Ctrl+Z in the file list): every file the last batch that replaced any
  // replaced gets its header from before it back, through a batch of its own, while the file
  // is still exactly what that batch left; it need not be in the folder shown.
  void UndoLastWrite();

  DirectoryListBox* DirectoryListBox1;
  FileListBox* FileListBox1;
  DriveComboBox* DriveComboBox1;
  QPushButton* Button1;  // "Select all"
  QLabel* Label4;        // the release number
  QFrame* Bevel1;        // the frame around the inspection and the tag fields
  QLabel* StaticText3;   // channels
  QLabel* Label7;        // "ch"
  QLabel* StaticText4;   // bit rate per channel
  QLabel* Label8;        // "kbps/ch"
  QLabel* StaticText5;   // sampling rate
  QLabel* Label9;        // "kHz"
  QLabel* Label1;        // "Title:"
  QLineEdit* Edit_Title;
  QCheckBox* CheckBox_Title;
  QLabel* Label3;  // "Author:"
  QLineEdit* Edit_Author;
  QCheckBox* CheckBox_Author;
  QLabel* Label2;  // "Copyright:"
  QLineEdit* Edit_Copyright;
  QCheckBox* CheckBox_Copyright;
  QLabel* Label10;  // "Comment:"
  CommentMemo* Memo_Comment;
  QCheckBox* CheckBox_Comment;
  QCheckBox* CheckBox_Perm;  // "Permission to save": keep a stored file name, or remove it
  QLabel* Label6;            // "Filename:"
  QLineEdit* Edit_File;
  QCheckBox* CheckBox_File;
  QLabel* Label5;              // "HeaderPtr:"
  QComboBox* ComboBox1;        // the chunk the header size will point at
  QLabel* StaticText1;         // the chunk the header size points at now
  QLabel* StaticText2;         // the name of the file being written
  QProgressBar* ProgressBar1;  // how far that file's write has come
  QPushButton* WriteButton;
  QPushButton* ExitButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct DesignRect {
    int x, y, width, height;
  };

  // Where the file being written stands, as the batch's worker and a close request see it.
  enum class WriteStage {
    Busy,
    // The file waits for another writer's turn on its folder: nothing of it is written yet.
    WaitingForTurn,
    // Closing was asked for while the file waited: the batch ends there, then the window.
    Closing,
  };

  // Unit1Layout.cpp: the controls, their places, settings and tab order.
  void CreateControls();
  void CreateFileControls();
  void CreateDisplays();
  void CreateTagFields();
  void CreateWriteControls();
  void SetTabOrder();
  void NameForScreenReaders();
  void LinkFileControls();
  void ConnectHandlers();
  template <class Widget>
  Widget* Make(const char* name, DesignRect place);
  QLabel* MakeLabel(const char* name, const QString& text, DesignRect place, Qt::Alignment alignment);
  QLabel* MakeDisplay(const char* name, DesignRect place, Qt::Alignment alignment);
  QLineEdit* MakeEdit(const char* name, DesignRect place);
  QCheckBox* MakeCheckBox(const char* name, const QString& text, DesignRect place, bool checked);
  QPushButton* MakeButton(const char* name, const QString& text, DesignRect place);
  QRect ScaledRect(DesignRect place) const;
  void KeepCaptionsClear();
  std::pair<int, int> RoomOf(const QWidget& caption, const std::vector<const QWidget*>& placed) const;

  // The field and "Change" box of each tag the window shows, by the names the tag table gives.
  // A comment has its memo, every other kind a one-line edit.
  struct TagField {
    TagIndex tag;
    QLineEdit* edit;
    CommentMemo* memo;
    QCheckBox* change;
    QWidget* Field() const { return memo ? static_cast<QWidget*>(memo) : edit; }
  };
  void FindTagFields();

  void ClearDisplay();
  void ShowSummary(const HeaderSummary& summary);
  void SetFieldBackground(QWidget* field, bool changing);
  void CentreOnScreen();
  void OpenStartDirectory();
  void ChooseDrive(const std::string& directory);
  void LeaveGoneDrive(const std::string& mountPoint);
  void CentreOnceFramed();
  bool InspectGuarded();
  // Writes `edits` into every selected file, one after another, as "Write" does.
  void RunBatch(const TagEdits& edits);
  // Writes `entries` of `directory` with the window held, its bar and boxes, then shows the
  // focused file again; what it replaced becomes the last write to undo.
  void WriteEntries(const std::string& directory, const std::vector<BatchEntry>& entries);
  void CreateFileListMenu();
  void UpdateFileListMenu();
  void UpdateUndoAction();
  // The five tags' texts as the window shows them now, the others from `summary`, each marked
  // different where the selected files hold it with different texts.
  TagStarts StartsForAllTags(const std::vector<std::string>& names);
  // What the five fields show, to give back when "All tags" is cancelled.
  std::vector<QString> FieldTexts() const;
  void ShowInField(const TagField& tag, const QString& text);
  // Unit1Names.cpp and Unit1Rename.cpp: the dialogs of names and tags and what their OK does.
  NamePreviewDialog* OpenNamesDialog(const PreviewTexts& texts, QString& remembered, Previewer previewer,
                                     std::function<void(const std::string& pattern)> carryOut);
  PatternPreview PreviewTagsFromNames(const std::string& directory, const std::vector<std::string>& names,
                                      const std::string& pattern);
  PatternPreview PreviewRenames(const std::string& directory, const std::vector<std::string>& names,
                                const std::string& pattern);
  void WriteTagsFromNames(const std::string& directory, const std::vector<std::string>& names,
                          const std::string& pattern);
  // Each file renamed in its folder's turn, its name made of the tags read there; then the list
  // read afresh, the files selected under their names.
  void RenameFromTags(const std::string& directory, const std::vector<std::string>& names,
                      const std::string& pattern);
  // How a file waits for its folder's turn: the bar says for whom, the close button ends it.
  TurnWaiting WaitingShown(BatchThread& thread, const int& begun, int total);
  // From the worker: the file `name`, the n-th of `total`, is begun.
  void FileBegun(BatchThread& thread, const std::string& name, int n, int total);
  void ShowFailure(const std::string& name, const std::string& reason);
  void ShowWriting(const QString& name);
  void DescribeProgress(const QString& text);
  void ShowProgress(int percent);
  // From `from` to `to`, unless another thread has moved the stage meanwhile.
  void MoveWriteStage(WriteStage from, WriteStage to);

  Application& application_;
  std::string startDirectory_;
  int dpi_;
  // Labels and check boxes that size themselves to their text; the flag: anchored right.
  std::vector<std::pair<QWidget*, bool>> captions_;
  bool shownOnce_ = false;
  bool awaitingFrame_ = false;
  bool batchRunning_ = false;
  std::atomic<WriteStage> writeStage_{WriteStage::Busy};
  FileSystem* fileSystem_ = &RealFileSystem();
  InputHold* inputHold_ = nullptr;
  std::vector<TagField> tagFields_;
  // What the last inspection showed, to tell a field a person has edited since.
  HeaderSummary shown_;
  QMenu* fileListMenu_ = nullptr;
  QAction* undoAction_ = nullptr;
  QAction* allTagsAction_ = nullptr;
  QAction* tagsFromNamesAction_ = nullptr;
  QAction* renameAction_ = nullptr;
  QAction* refreshAction_ = nullptr;
  QPointer<AllTagsDialog> allTags_;
  QPointer<NamePreviewDialog> namesDialog_;
  // The patterns last typed, for this run of the program.
  QString readingPattern_;
  QString namingPattern_;
  // For this run of the program only.
  BatchUndo lastWrite_;
};

}  // namespace belvane::ui
