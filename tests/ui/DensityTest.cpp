// What must look right at every screen density (run at 96, 120 and 144 ppi): list rows one
// line of their font high, whichever font the system gives them, with nothing of a line cut
// off; the lists' borders whole beside the strip below their last whole row; the comment's
// lines whole; the drives' pictures drawn for the box; the error box wide enough for its
// caption.
#include <QFontInfo>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

using belvane::testing::SampleVqf;
using belvane::testing::WriteWholeFile;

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

// An icon theme of our own, its pictures plain squares of one colour each, so the one the
// drive box shows can be told by its colour.
struct ThemePicture {
  const char* name;
  QRgb colour;
};

void MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + path);
}

class IconTheme {
 public:
  IconTheme(const char* name, std::vector<ThemePicture> pictures) : name_(name) {
    const std::string theme = root_.Path() + "/" + name;
    MakeFolder(theme);
    MakeFolder(theme + "/scalable");
    WriteWholeFile(
        theme + "/index.theme",
        "[Icon Theme]\nName=" + name_ +
            "\nDirectories=scalable\n[scalable]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    for (const ThemePicture& picture : pictures) {
      const std::string fill = QColor(picture.colour).name().toStdString();
      WriteWholeFile(theme + "/scalable/" + picture.name + ".svg",
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                     "<rect x=\"1\" y=\"1\" width=\"14\" height=\"14\" fill=\"" +
                         fill + "\" stroke=\"#000000\" stroke-width=\"2\"/></svg>");
    }
  }
  // Makes the theme the one icons are looked up in, as long as it lives.
  void Use() {
    QIcon::setThemeSearchPaths({QString::fromStdString(root_.Path())});
    QIcon::setThemeName(QString::fromStdString(name_));
  }
  ~IconTheme() {
    QIcon::setThemeSearchPaths(searchPaths_);
    QIcon::setThemeName(themeName_);
  }

 private:
  belvane::testing::TempDir root_;
  std::string name_;
  QStringList searchPaths_ = QIcon::themeSearchPaths();
  QString themeName_ = QIcon::themeName();
};

constexpr QRgb kHarddisk = 0xff60a0f0, kRemovable = 0xfff06060, kOptical = 0xff60d080, kNetwork = 0xfff0c040;
constexpr QRgb kOpticalMedia = 0xffb080f0, kRemote = 0xff40e0e0;
constexpr QRgb kOwn = 0;  // Belvane's own picture

struct DriveIconCase {
  const char* what;
  std::vector<ThemePicture> theme;
  // The colour each drive's picture has at its centre: fixed, removable, optical, network.
  std::array<QRgb, 4> expected;
};

const DriveIconCase kDriveIconCases[] = {
    {"a theme without drive icons", {}, {kOwn, kOwn, kOwn, kOwn}},
    {"a theme with every drive icon",
     {{"drive-harddisk", kHarddisk},
      {"drive-removable-media", kRemovable},
      {"drive-optical", kOptical},
      {"network-server", kNetwork},
      {"media-optical", kOpticalMedia},
      {"folder-remote", kRemote}},
     {kHarddisk, kRemovable, kOptical, kNetwork}},
    {"a theme with some, and other names for two",
     {{"drive-harddisk", kHarddisk}, {"media-optical", kOpticalMedia}, {"folder-remote", kRemote}},
     {kHarddisk, kOwn, kOpticalMedia, kRemote}},
};

// Drawn for the box's size, not scaled to it, with enough of it covered and dark and light
// enough apart to read as a picture rather than a blur.
void ExpectClear(const QImage& picture, const QSize& pixels, const std::string& what) {
  EXPECT_EQ(picture.size(), pixels) << what;
  int covered = 0;
  int darkest = 255;
  int lightest = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      if (qAlpha(pixel) < 200) continue;
      ++covered;
      darkest = std::min(darkest, qGray(pixel));
      lightest = std::max(lightest, qGray(pixel));
    }
  EXPECT_GE(covered * 4, picture.width() * picture.height()) << what << ": mostly blank";
  EXPECT_GE(lightest - darkest, 100) << what << ": faint, greys " << darkest << " to " << lightest;
}

TEST_F(DensityTest, EachKindOfDriveHasAClearPictureOfItsOwnAtTheBoxSize) {
  const std::vector<Volume> drives{{"/", "/dev/vda1", "ext4"},
                                   {"/media/stick", "/dev/sdb1", "vfat"},
                                   {"/media/cdrom", "/dev/sr0", "iso9660"},
                                   {"/srv/music", "server:/music", "nfs4"}};
  const char* const kinds[] = {"fixed", "removable", "optical", "network"};
  int themes = 0;
  for (const DriveIconCase& test : kDriveIconCases) {
    IconTheme theme(("belvane-test-" + std::to_string(++themes)).c_str(), test.theme);
    theme.Use();
    OpenWindow();
    DriveComboBox& box = *form->DriveComboBox1;
    box.SetVolumes(drives);
    const qreal ratio = box.devicePixelRatioF();
    std::vector<QImage> pictures;
    for (int row = 0; row < 4; ++row) {
      const std::string what = std::string(test.what) + ", " + kinds[row];
      const QImage picture =
          box.itemIcon(row).pixmap(box.iconSize(), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
      ExpectClear(picture, box.iconSize() * ratio, what);
      const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
      if (test.expected[row] == kOwn) {
        for (const ThemePicture& offered : test.theme) EXPECT_NE(centre, offered.colour) << what;
      } else {
        EXPECT_EQ(centre, test.expected[row]) << what;
      }
      for (std::size_t other = 0; other < pictures.size(); ++other)
        EXPECT_NE(picture, pictures[other]) << what << " looks like " << kinds[other];
      pictures.push_back(picture);
    }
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
