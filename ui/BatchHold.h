#pragma once
// The window held while a batch or a rename runs: its buttons off and closing refused.
#include <QApplication>
#include <QPushButton>

#include <initializer_list>
#include <vector>

namespace belvane::ui {

// Holds the window for the batch: the buttons are off and closing is refused, on every path.
class BatchHold {
 public:
  BatchHold(bool& running, std::initializer_list<QPushButton*> buttons)
      : running_(running), buttons_(buttons) {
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

}  // namespace belvane::ui
