#pragma once
// The comment memo: wraps long lines, scrolls vertically only, Enter starts a new line and
// Tab moves on. Typing, pasting or dropping a character the code page cannot hold is
// refused. Its capacity is memory: no comment a file can hold is too long for it.
#include <QPlainTextEdit>

#include <string>

namespace belvane::ui {

class CommentMemo : public QPlainTextEdit {
 public:
  explicit CommentMemo(QWidget* parent = nullptr);

  // The whole text with every line break as CR LF, in the code page; what a write stores.
  std::string CommentBytes() const;
  void ShowComment(const std::string& bytes);
  // Grows the memo, never shrinks it, until `lines` whole lines of its font show at once.
  void ShowWholeLines(int lines);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace belvane::ui
