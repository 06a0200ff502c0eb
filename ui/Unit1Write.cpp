// The "Write" button: the window's tag choices into every selected file, one after another.
// The files are written on a worker thread while the window keeps painting and drops input;
// a close request while a file waits for another writer's turn ends the batch and the window.
#include <QApplication>

#include <sys/types.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/LockTable.h"
#include "ui/BatchHold.h"
#include "ui/BatchThread.h"
#include "ui/TagText.h"
#include "ui/Unit1.h"
#include "ui/WindowTexts.h"
#include "vqf/Batch.h"

namespace belvane::ui {
namespace {

QString WaitingText(int file, int files, const std::optional<LockHolder>& holder) {
  if (!holder) return QString::fromUtf8(texts::kWaitingForWriter).arg(file).arg(files);
  return QString::fromUtf8(texts::kWaitingForHolder)
      .arg(file)
      .arg(files)
      .arg(ReadableText(DescribeHolder(*holder)));
}

// Runs its action when it goes, on every path.
template <class Action>
class AtExit {
 public:
  explicit AtExit(Action action) : action_(std::move(action)) {}
  ~AtExit() { action_(); }
  AtExit(const AtExit&) = delete;
  AtExit& operator=(const AtExit&) = delete;

 private:
  Action action_;
};

}  // namespace

void TForm1::WriteButtonClick() { RunBatch(GatherTagEdits()); }

void TForm1::RunBatch(const TagEdits& edits) {
  WriteEntries(FileListBox1->Directory(), EntriesWith(FileListBox1->SelectedNames(), edits));
}

void TForm1::WriteEntries(const std::string& directory, const std::vector<BatchEntry>& entries) {
  // Up to the refresh below and a double-click's time after it.
  const InputHold::During noInput(*inputHold_);
  BatchUndo undo(directory);
  // However the batch ends, once the window is no longer held. One that replaced nothing leaves
  // the last undo as it was: its files are still what that batch left.
  const AtExit keepUndo([&] {
    if (undo.Replaced() > 0) lastWrite_ = std::move(undo);
    UpdateUndoAction();
  });
  {
    BatchHold hold(batchRunning_, {WriteButton, ExitButton});
    UpdateUndoAction();
    writeStage_ = WriteStage::Busy;
    BatchThread thread;
    // The worker's count of the files begun, for the bar's "file n of N".
    int begun = 0;
    const int total = static_cast<int>(entries.size());
    BatchOptions options;
    options.Directory = directory;
    options.Waiting = WaitingShown(thread, begun, total);
    // The worker's own copy of the last value sent, so the bar is asked only for changes.
    std::optional<int> lastPercent;
    BatchCallbacks callbacks;
    callbacks.FileStarted = [&](const std::string& name) {
      lastPercent.reset();
      FileBegun(thread, name, ++begun, total);
    };
    callbacks.Progress = [&](int percent) {
      if (lastPercent == percent) return;
      lastPercent = percent;
      thread.Post([this, percent] { ShowProgress(percent); });
    };
    callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure) {
      thread.Call([&] { ShowFailure(name, reason); });
    };
    callbacks.FileReplaced = [&undo](const std::string& name, const ReplacedFile& file) {
      undo.Keep(name, file);
    };
    callbacks.FileFinished = [&](const std::string&) {
      thread.Call([&] {
        ProgressBar1->setToolTip(QString());
        ShowProgress(0);
        ShowWriting(QString());
      });
    };
    FileSystem& fileSystem = *fileSystem_;
    thread.Run([&] {
      try {
        WriteBatch(entries, callbacks, options, fileSystem);
      } catch (const Cancelled&) {
        // Asked for by the close request, which is carried out below.
      }
    });
  }
  DescribeProgress(QString());
  if (writeStage_ == WriteStage::Closing) {
    close();
    return;
  }
  FileListBox1Change();
}

TurnWaiting TForm1::WaitingShown(BatchThread& thread, const int& begun, int total) {
  TurnWaiting waiting;
  waiting.Taken = [this] { MoveWriteStage(WriteStage::WaitingForTurn, WriteStage::Busy); };
  waiting.Cancelled = [this] { return writeStage_ == WriteStage::Closing; };
  waiting.Notice = [this, &thread, &begun, total](const std::string&,
                                                  const std::optional<LockHolder>& holder) {
    thread.Post([this, n = begun, total, holder] { DescribeProgress(WaitingText(n, total, holder)); });
  };
  return waiting;
}

void TForm1::FileBegun(BatchThread& thread, const std::string& name, int n, int total) {
  MoveWriteStage(WriteStage::Busy, WriteStage::WaitingForTurn);
  thread.Call([&] {
    ShowWriting(ReadableText(name));
    DescribeProgress(QString::fromUtf8(texts::kFileOfFiles).arg(n).arg(total));
  });
}

// The sentence is made readable as a whole, its name's bytes with it.
void TForm1::ShowFailure(const std::string& name, const std::string& reason) {
  application_.MessageBox(ReadableText(FailureMessage(name, reason)), QStringLiteral("Error..."),
                          MessageIcon::Error);
}

// What a screen reader and the tooltip say of the bar; nothing between batches.
void TForm1::DescribeProgress(const QString& text) {
  ProgressBar1->setAccessibleDescription(text);
  ProgressBar1->setToolTip(text);
}

void TForm1::MoveWriteStage(WriteStage from, WriteStage to) { writeStage_.compare_exchange_strong(from, to); }

void TForm1::ShowWriting(const QString& name) {
  StaticText2->setText(name);
  StaticText2->repaint();
}

void TForm1::ShowProgress(int percent) {
  // The core passes percentages on uncapped; the bar ignores values outside its range.
  const int shown = std::clamp(percent, ProgressBar1->minimum(), ProgressBar1->maximum());
  if (shown == ProgressBar1->value()) return;
  ProgressBar1->setValue(shown);
  ProgressBar1->repaint();
}

}  // namespace belvane::ui
