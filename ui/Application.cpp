#include "ui/Application.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/TagText.h"

namespace belvane::ui {
namespace {

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void ModalDialogs::Show(const QString& caption, const QString& text, MessageIcon icon) {
  QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

Application::Application(std::unique_ptr<Dialogs> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<ModalDialogs>()) {}

QIcon ApplicationIcon() {
  return QIcon::fromTheme(QString::fromLatin1(kApplicationId), QIcon(QStringLiteral(":/icons/belvane.svg")));
}

QString WithFullStop(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

void Application::ShowException(const std::exception& error) {
  dialogs_->Show(title_, WithFullStop(ReadableText(error.what())), MessageIcon::Error);
}

void Application::MessageBox(const QString& text, const QString& caption, MessageIcon icon) {
  dialogs_->Show(caption, text, icon);
}

bool Application::Guarded(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    ShowException(error);
    return false;
  }
}

}  // namespace belvane::ui
