// Start-up: the application, its title, the main window on the working directory, the loop.
#include <QApplication>

#include "ui/Application.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
  // A 120 ppi screen then has a logical DPI of 120 at a device pixel ratio of 1, and the
  // design pixels scale by logical DPI alone.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  QApplication qtApplication(argc, argv);
  belvane::ui::Application application;
  application.SetTitle(QString::fromLatin1(belvane::ui::kApplicationTitle));
  belvane::ui::TForm1 form1(application);
  form1.show();
  return qtApplication.exec();
}
