#include "ui/Application.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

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

// The window manager draws the caption in its title bar between its own buttons, in a bold
// font of its own, and cuts what does not fit. A box as wide as the caption in bold with room
// for three buttons on either side keeps it whole: "Belvane 0.04", not "Bel... .04".
void KeepCaptionWhole(QMessageBox& box, const QString& caption) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QFont bold = box.font();
  bold.setBold(true);
  const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  const int least = QFontMetrics(bold).horizontalAdvance(caption) + 6 * button;
  grid->addItem(new QSpacerItem(least, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

}  // namespace

void ModalDialogs::Show(const QString& caption, const QString& text, MessageIcon icon) {
  QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  KeepCaptionWhole(box, caption);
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
