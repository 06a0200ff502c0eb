// Start-up: the command line, the application, its title and icon, the main window on the
// folder asked for (the working directory by default), the loop.
#include <QApplication>

#include <cstdio>

#include "ui/Application.h"
#include "ui/CommandLine.h"
#include "ui/DisplayCheck.h"
#include "ui/WindowTexts.h"

int main(int argc, char* argv[]) {
  using belvane::ui::CommandLine;
  // --help, --version and a wrong command line answer before Qt looks for a display.
  const CommandLine early =
      belvane::ui::ParseCommandLine(belvane::ui::WithoutToolkitOptions(belvane::ui::ArgumentsOf(argc, argv)));
  if (early.Action != CommandLine::Kind::Open) return belvane::ui::Answer(early);
  if (const auto missing = belvane::ui::MissingDisplay(belvane::ui::ArgumentsOf(argc, argv))) {
    std::fputs(QString::fromUtf8(belvane::ui::texts::kNoDisplay)
                   .arg(QString::fromStdString(*missing))
                   .toLocal8Bit()
                   .constData(),
               stderr);
    return 1;
  }
  // A 120 ppi screen then has a logical DPI of 120 at a device pixel ratio of 1, and the
  // design pixels scale by logical DPI alone.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  QApplication qtApplication(argc, argv);
  // Qt has taken out its own options (-platform, -style and the like) by now.
  const CommandLine line = belvane::ui::ParseCommandLine(belvane::ui::ArgumentsOf(argc, argv));
  if (line.Action != CommandLine::Kind::Open) return belvane::ui::Answer(line);

  QGuiApplication::setDesktopFileName(QString::fromLatin1(belvane::ui::kApplicationId));
  QApplication::setWindowIcon(belvane::ui::ApplicationIcon());
  belvane::ui::Application application;
  application.SetTitle(QString::fromLatin1(belvane::ui::kApplicationTitle));
  const auto form1 = belvane::ui::ShowMainWindow(application, line.Path);
  return qtApplication.exec();
}
