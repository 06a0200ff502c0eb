// The "Write" button: the window's tag choices into every selected file, one after another.
#include <QApplication>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "tags/Batch.h"
#include "ui/TagText.h"
#include "ui/Unit1.h"

namespace belvane::ui {
namespace {

// Holds the window for the batch: the buttons are off and closing is refused, on every path.
class BatchHold {
 public:
  BatchHold(bool& running, std::initializer_list<QPushButton*> buttons) : running_(running), buttons_(buttons) {
    QWidget* focused = QApplication::focusWidget();
    for (QPushButton* button : buttons_) {
      if (button == focused) refocus_ = button;
      button->setEnabled(false);
      button->repaint();
    }
    running_ = true;
  }
  ~BatchHold() {
    running_ = false;
    for (QPushButton* button : buttons_) button->setEnabled(true);
    if (refocus_) refocus_->setFocus();
  }
  BatchHold(const BatchHold&) = delete;
  BatchHold& operator=(const BatchHold&) = delete;

 private:
  bool& running_;
  std::vector<QPushButton*> buttons_;
  QPushButton* refocus_ = nullptr;
};

}  // namespace

void TForm1::WriteButtonClick() {
  const TagEdits edits = GatherTagEdits();
  {
    BatchHold hold(batchRunning_, {WriteButton, ExitButton});
    BatchCallbacks callbacks;
    callbacks.FileStarted = [this](const std::string& name) { ShowWriting(ReadableText(name)); };
    callbacks.Progress = [this](int percent) { ShowProgress(percent); };
    callbacks.FileFailed = [this](const std::string&, const std::string& message) {
      application_.MessageBox(ReadableText(message), QStringLiteral("Error..."), MessageIcon::Error);
    };
    callbacks.FileFinished = [this](const std::string&) {
      ShowProgress(0);
      ShowWriting(QString());
    };
    WriteBatch(FileListBox1->Directory(), FileListBox1->SelectedNames(), edits, callbacks);
  }
  FileListBox1Change();
}

// The batch holds the thread, so the two controls paint themselves as they change.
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
