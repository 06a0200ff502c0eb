// What must look right at every screen density (run at 96, 120 and 144 ppi): list rows one
// line of their font high, whichever font the system gives them, with nothing of a line cut
// off; the lists' borders whole beside the strip below their last whole row; the error box
// wide enough for its caption.
#include <QFontInfo>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>

#include <cmath>
#include <cstdlib>

#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::SampleVqf;

class DensityTest : public WindowTest {
 protected:
  void SetUp() override {
    // 144 ppi rounds to a device pixel ratio of 2 at 72 logical dpi.
    ASSERT_EQ(qRound(qApp->primaryScreen()->logicalDotsPerInchY() * qApp->devicePixelRatio()),
              std::atoi(qgetenv("QT_FONT_DPI").constData()));
  }
  std::vector<QListView*> Lists() const { return {form->DirectoryListBox1, form->FileListBox1}; }
};

std::string NameOf(const QWidget* widget) { return widget->objectName().toStdString(); }

// The window's own font, and larger and smaller ones such as a system's settings may give.
struct FontCase {
  const char* what;
  double points;  // 0: the window's own
};
constexpr FontCase kFonts[] = {{"the window's font", 0}, {"a 12 point font", 12}, {"a 6 point font", 6}};

void UseFont(QListView& list, const FontCase& font) {
  if (font.points == 0) return;
  QFont changed = list.font();
  changed.setPointSizeF(font.points);
  list.setFont(changed);
}

TEST_F(DensityTest, RowsAreOneLineOfTheirFontHighAndOnlyWholeRowsShow) {
  for (int i = 0; i < 30; ++i) WriteVqf("song" + std::to_string(10 + i) + ".vqf", SampleVqf());
  for (const FontCase& font : kFonts) {
    OpenWindow();
    for (QListView* list : Lists()) {
      UseFont(*list, font);
      ASSERT_GT(list->model()->rowCount(), 0);
      const double line = QFontMetricsF(list->font(), list).lineSpacing();
      const int rowHeight = RowRect(*list, 0).height();
      // Never less than a line, and more only by the little that accents on capitals may
      // reach above it.
      EXPECT_GE(rowHeight, line) << NameOf(list) << ", " << font.what;
      EXPECT_LT(rowHeight, line + 2) << NameOf(list) << ", " << font.what;
      for (int row = 1; row < list->model()->rowCount(); ++row)
        ASSERT_EQ(RowRect(*list, row).height(), rowHeight) << NameOf(list) << " row " << row;
      EXPECT_EQ(list->viewport()->height() % rowHeight, 0) << NameOf(list) << ", " << font.what;
    }
  }
}

// How far the picture is from the background, summed over its pixels: the ink drawn on it.
qint64 Ink(const QImage& image, QRgb background) {
  qint64 ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += std::abs(qGray(image.pixel(x, y)) - qGray(background));
  return ink;
}

// The ink of the diaeresis on "Ü" in `font`, drawn with room to spare on every side.
qint64 DiaeresisInk(const QFont& font, qreal ratio, QColor text, QColor background) {
  const QFontMetricsF metrics(font);
  const auto inkOf = [&](const QString& letter) {
    QImage image((QSizeF(metrics.height() * 2, metrics.height() * 3) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QPointF(metrics.height() / 2, metrics.height() * 2), letter);
    painter.end();
    return Ink(image, background.rgb());
  };
  return inkOf(QString::fromUtf8("\u00dc")) - inkOf(QStringLiteral("U"));
}

TEST_F(DensityTest, AccentsOnCapitalsAreNotCut) {
  WriteVqf("Uber.vqf", SampleVqf());
  WriteVqf(
      "\xc3\x9c"
      "ber.vqf",
      SampleVqf());
  for (const FontCase& font : kFonts) {
    OpenWindow();
    QListView& list = *form->FileListBox1;
    UseFont(list, font);
    ASSERT_EQ(Texts(list), (std::vector<QString>{"Uber.vqf", QString::fromUtf8("\u00dcber.vqf")}));
    const QColor background = list.palette().color(QPalette::Base);
    const auto rowInk = [&](int row) {
      return Ink(list.viewport()->grab(RowRect(list, row)).toImage(), background.rgb());
    };
    const qint64 whole =
        DiaeresisInk(list.font(), list.devicePixelRatioF(), list.palette().color(QPalette::Text), background);
    ASSERT_GT(whole, 0) << font.what;
    // "Über.vqf" differs from "Uber.vqf" by its diaeresis alone; cut by the row, it loses ink.
    EXPECT_GE(rowInk(1) - rowInk(0), whole * 9 / 10) << font.what << ": of " << whole;
  }
}

// The border's last few pixels on one pixel row of the list's picture.
std::vector<QRgb> RightEdge(const QImage& image, int y) {
  std::vector<QRgb> edge;
  for (int x = image.width() - 3; x < image.width(); ++x) edge.push_back(image.pixel(x, y));
  return edge;
}

TEST_F(DensityTest, TheRightBorderRunsStraightPastTheLastWholeRow) {
  WriteVqf("song.vqf", SampleVqf());
  OpenWindow();
  for (QListView* list : Lists()) {
    const QImage picture = list->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QRect inside = list->contentsRect();
    const QRect view = list->viewport()->geometry();
    ASSERT_LT(view.bottom(), inside.bottom()) << NameOf(list) << ": no strip below the last whole row";
    // Beside a row with nothing in it, then down to the bottom of the frame's inside.
    const int from = qRound((view.bottom() - 1) * ratio);
    const std::vector<QRgb> beside = RightEdge(picture, from);
    for (int y = from; y < qRound((inside.bottom() + 1) * ratio); ++y)
      EXPECT_EQ(RightEdge(picture, y), beside) << NameOf(list) << " at pixel row " << y;
  }
}

// Each line as the memo lays it out, from the top of its viewport: its first three whole, as
// the design shows them at 120 ppi, and the fourth not, where a fraction of it may show.
TEST_F(DensityTest, TheCommentShowsItsFirstThreeLinesWhole) {
  OpenWindow();
  CommentMemo& memo = *form->Memo_Comment;
  memo.ShowComment("one\r\ntwo\r\nthree\r\nfour\r\nfive");
  const int shown = memo.viewport()->height();
  QTextBlock block = memo.document()->begin();
  for (int line = 1; line <= 4; ++line, block = block.next()) {
    ASSERT_TRUE(block.isValid());
    const QRect rect = memo.cursorRect(QTextCursor(block));
    ASSERT_GT(rect.height(), 0);
    if (line == 1) {
      EXPECT_GE(rect.top(), 0);
    }
    EXPECT_EQ(rect.bottom() < shown, line <= 3)
        << "line " << line << " spans " << rect.top() << " to " << rect.bottom() << " of " << shown;
  }
}

// The window manager draws the caption between its own buttons, in a bold font of its own.
TEST_F(DensityTest, TheErrorBoxIsWideEnoughForItsWholeCaption) {
  const QString caption = QString::fromLatin1(kApplicationTitle);
  int width = 0;
  int needed = 0;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QFont bold = box->font();
    bold.setBold(true);
    // Three buttons on either side, each as wide as the title bar is high.
    needed = QFontMetrics(bold).horizontalAdvance(caption) +
             6 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    width = box->width();
    box->close();
  });
  ModalDialogs().Show(caption, QStringLiteral("File not found."), MessageIcon::Error);
  ASSERT_GT(needed, 0);
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "120");
  return belvane::ui::testing::RunWindowTests(argc, argv);
}
