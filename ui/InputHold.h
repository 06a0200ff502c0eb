#pragma once
// Keeps a person's input away from one window while a batch runs: mouse, keyboard and wheel
// input that reaches it is dropped, not queued, so none is carried out afterwards. A close
// request goes through to the window, which knows whether it may close.
// Clicks within the double-click interval after the batch belong to the gesture that started
// it and are dropped too. Other windows, such as an error box, take input as usual.
#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace belvane::ui {

// A QObject only to filter the application's events and to be owned by the window. It has no
// signals, slots or properties, so it needs no Q_OBJECT and the build no moc.
class InputHold : public QObject {
 public:
  explicit InputHold(QWidget& window);

  // Holds the window from construction to destruction, on every path.
  class During {
   public:
    explicit During(InputHold& hold) : hold_(hold) { hold_.Begin(); }
    ~During() { hold_.End(); }
    During(const During&) = delete;
    During& operator=(const During&) = delete;

   private:
    InputHold& hold_;
  };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Begin();
  void End();
  bool InWindow(const QObject* watched) const;
  bool Drops(const QEvent& event);
  bool Settling() const;

  QWidget& window_;
  bool holding_ = false;
  QElapsedTimer sinceEnd_;
  int settleMs_ = 0;
  // A dropped press: its moves and release go too, even once the hold has ended, so no widget
  // sees half a click or a drag.
  bool pressDropped_ = false;
};

}  // namespace belvane::ui
