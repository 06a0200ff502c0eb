#include "ui/CommentMemo.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextLayout>

#include <cmath>

#include "io/IoError.h"
#include "ui/TagText.h"

namespace belvane::ui {

CommentMemo::CommentMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  setUndoRedoEnabled(true);
}

std::string CommentMemo::CommentBytes() const {
  // The raw text keeps no-break spaces, which toPlainText() would turn into spaces.
  const auto bytes = MemoToComment(document()->toRawText());
  // Still needed despite the input checks, since setPlainText, used by ShowComment, does not pass
  // through them.
  if (!bytes) throw Error("The comment holds a character the code page cannot store");
  return *bytes;
}

void CommentMemo::ShowComment(const std::string& bytes) { setPlainText(CommentToDisplay(bytes)); }

void CommentMemo::ShowWholeLines(int lines) {
  // A line as the memo's own layout makes it, which rounds each line up to whole pixels.
  QTextLayout probe(QStringLiteral("X"), font(), this);
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLeadingIncluded(true);
  probe.endLayout();
  const int lineHeight = static_cast<int>(std::ceil(line.height()));
  // The text starts one document margin below the frame; the margin below the last line may
  // stay hidden.
  const int topMargin = static_cast<int>(std::ceil(document()->documentMargin()));
  const int needed = 2 * frameWidth() + topMargin + lines * lineHeight;
  if (needed > height()) resize(width(), needed);
}

void CommentMemo::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool isLineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Keys without printable text, such as Backspace, skip the check and keep their editing
  // function.
  if (!typed.isEmpty() && typed.front().isPrint() && !isLineBreak && !FitsCodePage(typed)) {
    QApplication::beep();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CommentMemo::inputMethodEvent(QInputMethodEvent* event) {
  if (!FitsCodePage(event->commitString())) {
    QApplication::beep();
    // Only the commit text is emptied; the event still goes on, so the base class can end the
    // composition.
    event->setCommitString(QString());
  }
  QPlainTextEdit::inputMethodEvent(event);
}

bool CommentMemo::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText() && QPlainTextEdit::canInsertFromMimeData(source);
}

void CommentMemo::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  QString text = source->text();
  // Pasted line ends of any kind become the memo's own line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  // One character that does not fit refuses the whole paste, so no partial text is inserted.
  if (!FitsCodePage(text)) {
    QApplication::beep();
    return;
  }
  textCursor().insertText(text);
  ensureCursorVisible();
}

}  // namespace belvane::ui
