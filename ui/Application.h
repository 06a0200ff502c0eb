#pragma once
// The application object: its title, the standard error box and the message box, and the
// program's name and icon on the desktop. Both boxes go through `Dialogs`, so tests record
// what would be shown instead of opening modal boxes.
#include <QIcon>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include "BelvaneVersion.h"

namespace belvane::ui {

enum class MessageIcon { None, Information, Warning, Error, Question };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void Show(const QString& caption, const QString& text, MessageIcon icon) = 0;
};

// Modal QMessageBox with one OK button, over the active window.
class ModalDialogs : public Dialogs {
 public:
  void Show(const QString& caption, const QString& text, MessageIcon icon) override;
};

class Application {
 public:
  // Without `dialogs` the boxes are modal message boxes.
  explicit Application(std::unique_ptr<Dialogs> dialogs = nullptr);

  const QString& Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  // The standard error box: the message, a full stop added when it ends in a character
  // above '.', under the title, with the error icon.
  void ShowException(const std::exception& error);
  void MessageBox(const QString& text, const QString& caption, MessageIcon icon);

  // Runs `action`; an error it raises goes to the standard error box. True when none did.
  bool Guarded(const std::function<void()>& action);

 private:
  std::unique_ptr<Dialogs> dialogs_;
  QString title_;
};

inline constexpr const char* kApplicationTitle = "Belvane " BELVANE_VERSION;
// The name of the menu entry, its icon and the metainfo.
inline constexpr const char* kApplicationId = BELVANE_APP_ID;

// The menu entry's icon from the installed theme, else the copy built into the program.
QIcon ApplicationIcon();

QString WithFullStop(const QString& message);

}  // namespace belvane::ui
