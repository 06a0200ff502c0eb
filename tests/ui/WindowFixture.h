#pragma once
// What the window tests share: a QApplication made as the start-up makes it, an application
// object whose boxes are recorded instead of shown, and a window over a temporary folder.
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "ui/Application.h"
#include "ui/Unit1.h"

namespace belvane::ui::testing {

struct ShownBox {
  QString caption;
  QString text;
  MessageIcon icon;
};

class RecordingDialogs : public Dialogs {
 public:
  explicit RecordingDialogs(std::vector<ShownBox>& shown) : shown_(shown) {}
  void Show(const QString& caption, const QString& text, MessageIcon icon) override {
    shown_.push_back({caption, text, icon});
    if (OnShow) OnShow();
  }
  std::function<void()> OnShow;

 private:
  std::vector<ShownBox>& shown_;
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    auto dialogs = std::make_unique<RecordingDialogs>(boxes);
    recorder = dialogs.get();
    application = std::make_unique<Application>(std::move(dialogs));
    application->SetTitle(QString::fromLatin1(kApplicationTitle));
  }

  // Creates and shows the window on `directory` (the temporary folder when empty).
  TForm1& OpenWindow(const std::string& directory = {}) {
    form = std::make_unique<TForm1>(*application, directory.empty() ? folder.Path() : directory);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return *form;
  }

  std::string WriteVqf(const std::string& name, const std::string& bytes) const {
    return folder.Write(name, bytes);
  }

  // Where a row of a list stands in its viewport.
  static QRect RowRect(const QAbstractItemView& list, int row) {
    return list.visualRect(list.model()->index(row, 0));
  }
  // A click on a row of a list, as the mouse gives it.
  static void ClickRow(QAbstractItemView& list, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, RowRect(list, row).center());
  }
  static void DoubleClickRow(QAbstractItemView& list, int row) {
    const QPoint at = RowRect(list, row).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  }
  static std::vector<int> SelectedRows(const QAbstractItemView& list) {
    std::vector<int> rows;
    for (int row = 0; row < list.model()->rowCount(); ++row)
      if (list.selectionModel()->isSelected(list.model()->index(row, 0))) rows.push_back(row);
    return rows;
  }
  static std::vector<QString> Texts(const QAbstractItemView& list) {
    std::vector<QString> texts;
    for (int row = 0; row < list.model()->rowCount(); ++row)
      texts.push_back(list.model()->index(row, 0).data().toString());
    return texts;
  }

  belvane::testing::TempDir folder;
  std::vector<ShownBox> boxes;
  RecordingDialogs* recorder = nullptr;
  std::unique_ptr<Application> application;
  std::unique_ptr<TForm1> form;
};

// Each window test file's main: the QApplication as Belvane.cpp makes it, then the tests.
// Headless unless a platform is asked for, also when CTest lists the tests at build time.
inline int RunWindowTests(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  QApplication qtApplication(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace belvane::ui::testing

inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
