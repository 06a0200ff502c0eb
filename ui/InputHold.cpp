/*
 * Filters the events of the whole application and swallows the input aimed at one window while a
 * hold is on. Each event is sorted into a kind, matched to the window and then judged by Drops,
 * which also remembers dropped presses so that their moves and releases go the same way. End
 * starts a settling time in which new presses and key repeats are still dropped.
 */
#include "ui/InputHold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace belvane::ui {
namespace {

enum class Kind { None, Press, Release, Move, Key, Other };

// Touch, tablet and title bar events follow the same rules as the mouse. Types not listed, a close
// request among them, give None and pass.
Kind KindOf(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
      return Kind::Press;
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::TabletRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return Kind::Release;
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::TabletMove:
    case QEvent::TouchUpdate:
      return Kind::Move;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
      return Kind::Key;
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
      return Kind::Other;
    default:
      return Kind::None;
  }
}

bool AllButtonsUp(const QEvent& event) {
  // Touch events carry no button state, so the end of a touch counts as all up.
  if (event.isSinglePointEvent())
    return static_cast<const QSinglePointEvent&>(event).buttons() == Qt::NoButton;
  return true;
}

}  // namespace

InputHold::InputHold(QWidget& window) : QObject(&window), window_(window) {
  QCoreApplication::instance()->installEventFilter(this);
}

void InputHold::Begin() { holding_ = true; }

void InputHold::End() {
  holding_ = false;
  settleMs_ = QApplication::doubleClickInterval();
  sinceEnd_.start();
}

// The timer is invalid until the first hold ends, so nothing settles before then. With an interval
// of 400 ms, a press 399 ms after the end is dropped and one at 400 ms passes.
bool InputHold::Settling() const { return sinceEnd_.isValid() && sinceEnd_.elapsed() < settleMs_; }

// Input arrives at the native window before Qt passes it to a widget, so both are matched. A
// dialog is its own window() and does not match.
bool InputHold::InWindow(const QObject* watched) const {
  if (watched->isWidgetType()) return static_cast<const QWidget*>(watched)->window() == &window_;
  return watched->isWindowType() && watched == window_.windowHandle();
}

bool InputHold::Drops(const QEvent& event) {
  switch (KindOf(event.type())) {
    case Kind::None:
      return false;
    case Kind::Press:
      if (holding_ || Settling()) {
        pressDropped_ = true;
        return true;
      }
      return false;
    case Kind::Release:
      if (pressDropped_) {
        // If two buttons went down, the first release still reports the other one held and keeps
        // the flag; the second clears it. Both are dropped.
        pressDropped_ = !AllButtonsUp(event);
        return true;
      }
      // The press came before the hold, so its release is lost only while the hold lasts.
      return holding_;
    case Kind::Move:
      return holding_ || pressDropped_;
    case Kind::Key:
      // A key held down through the batch would otherwise repeat into the window after it.
      return holding_ || (Settling() && event.type() == QEvent::KeyPress &&
                          static_cast<const QKeyEvent&>(event).isAutoRepeat());
    case Kind::Other:
      return holding_;
  }
  return false;
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
  if (KindOf(event->type()) == Kind::None || !InWindow(watched) || !Drops(*event)) return false;
  // A dropped drop must read as refused; anything else as taken, so it is not passed on to the
  // parent widget.
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      event->ignore();
      break;
    default:
      event->accept();
  }
  return true;
}

}  // namespace belvane::ui
