// The layout on a 120 ppi screen, where design pixels are the window's own pixels.
#include <QFontInfo>

#include "tests/ui/WindowFixture.h"
#include "ui/Placement.h"

namespace belvane::ui::testing {
namespace {

// The name is the control's Qt object name, by which Control finds it; the numbers are relative to
// the window's client area and hold at 120 ppi only.
struct Place {
  const char* name;
  int x, y, width, height;
};

// Controls that keep the listed size exactly.
constexpr Place kFixedPlaces[] = {
    {"DirectoryListBox1", 16, 8, 241, 164}, {"FileListBox1", 264, 8, 241, 164},
    {"DriveComboBox1", 16, 176, 241, 22},   {"Button1", 432, 176, 75, 25},
    {"Bevel1", 16, 208, 489, 257},          {"StaticText3", 104, 216, 81, 20},
    {"StaticText4", 240, 216, 41, 20},      {"StaticText5", 376, 216, 41, 20},
    {"Edit_Title", 104, 240, 313, 24},      {"Edit_Author", 104, 272, 313, 24},
    {"Edit_Copyright", 104, 304, 313, 24},  {"Memo_Comment", 104, 336, 313, 57},
    {"Edit_File", 264, 400, 153, 24},       {"ComboBox1", 104, 432, 185, 24},
    {"StaticText1", 296, 436, 121, 20},     {"StaticText2", 16, 472, 145, 20},
    {"ProgressBar1", 168, 472, 337, 20},    {"WriteButton", 136, 504, 113, 27},
    {"ExitButton", 272, 504, 113, 27},
};

// Labels and check boxes size themselves to their text from the edge their alignment
// anchors; the listed size is their least.
constexpr Place kLeftAnchored[] = {
    {"Label4", 264, 180, 123, 16},
    {"Label7", 192, 216, 14, 16},
    {"Label8", 288, 216, 50, 16},
    {"Label9", 424, 216, 23, 16},
    {"CheckBox_Title", 424, 244, 73, 17},
    {"CheckBox_Author", 424, 276, 73, 17},
    {"CheckBox_Copyright", 424, 308, 73, 17},
    {"CheckBox_Comment", 424, 340, 73, 17},
    {"CheckBox_File", 424, 404, 73, 17},
};
// Here the right edge is the fixed one, x + width: 64 + 29 = 93 for Label1, and 93 for the others
// too except Label6, at 194 + 59 = 253. A wider text moves the left edge.
constexpr Place kRightAnchored[] = {
    {"Label1", 64, 244, 29, 16},  {"Label3", 52, 276, 41, 16},  {"Label2", 33, 308, 60, 16},
    {"Label10", 33, 340, 60, 16}, {"Label6", 194, 404, 59, 16}, {"Label5", 28, 436, 65, 16},
};

class GeometryTest : public WindowTest {
 protected:
  // Needs OpenWindow to have run, since it searches the children of form.
  QWidget& Control(const char* name) {
    auto* widget = form->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
};

TEST_F(GeometryTest, ClientAreaAndFontAreTheDesignOnes) {
  OpenWindow();
  // Checked first because the numbers in the tables mean nothing if the resolution set in main did
  // not take effect.
  EXPECT_EQ(form->logicalDpiY(), 120);
  EXPECT_EQ(form->size(), QSize(522, 548));
  // Equal least and greatest sizes are what keep the user from resizing the window.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  // QFontInfo tells the size of the font really in use, where QFont would only repeat what was
  // asked for.
  EXPECT_EQ(QFontInfo(form->font()).pixelSize(), 13);
  EXPECT_EQ(QFontInfo(form->Edit_Title->font()).pixelSize(), 13);
  EXPECT_EQ(form->windowTitle(), "Belvane 0.04");
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(GeometryTest, EveryControlIsAtItsListedPlace) {
  OpenWindow();
  for (const Place& place : kFixedPlaces)
    EXPECT_EQ(Control(place.name).geometry(), QRect(place.x, place.y, place.width, place.height))
        << place.name;
  for (const Place& place : kLeftAnchored) {
    const QRect actual = Control(place.name).geometry();
    EXPECT_EQ(actual.topLeft(), QPoint(place.x, place.y)) << place.name;
    EXPECT_EQ(actual.height(), place.height) << place.name;
    EXPECT_GE(actual.width(), place.width) << place.name;
  }
  // "Permission to save" steps back from its listed left edge to stay clear of "Filename:".
  const QRect permission = form->CheckBox_Perm->geometry();
  EXPECT_LE(permission.left(), 40);
  EXPECT_GT(permission.left(), form->Bevel1->x());
  EXPECT_EQ(permission.top(), 404);
  EXPECT_GE(permission.width(), 137);
  for (const Place& place : kRightAnchored) {
    const QRect actual = Control(place.name).geometry();
    // QRect::right() is left + width - 1, hence the - 1: for Label1 it is 64 + 29 - 1 = 92.
    EXPECT_EQ(actual.right(), place.x + place.width - 1) << place.name;
    EXPECT_EQ(actual.top(), place.y) << place.name;
    EXPECT_GE(actual.width(), place.width) << place.name;
  }
}

TEST_F(GeometryTest, NoCaptionIsClippedOrCoversItsNeighbour) {
  OpenWindow();
  for (auto* label : form->findChildren<QLabel*>()) {
    if (label->frameShape() != QFrame::NoFrame) continue;  // displays
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
  }
  for (auto* box : form->findChildren<QCheckBox*>())
    EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
  EXPECT_LT(form->CheckBox_Perm->geometry().right() + 1, form->Label6->geometry().left());
  EXPECT_LT(form->Label6->geometry().right(), form->Edit_File->geometry().left());
}

TEST_F(GeometryTest, ListRowsAreOneLineHighAndShowWholeRows) {
  // Twelve rows of 16 need 192 pixels, more than the list's 164, so the list is full and a row cut
  // at its lower edge would show. The greatest viewport height that passes below is 160, ten rows.
  for (int i = 0; i < 12; ++i)
    WriteVqf("song" + std::to_string(10 + i) + ".vqf", belvane::testing::SampleVqf());
  OpenWindow();
  for (QListView* list :
       {static_cast<QListView*>(form->DirectoryListBox1), static_cast<QListView*>(form->FileListBox1)}) {
    // RowRect is asked for row 0 next, so each list must have a row; the test stops here if one is
    // empty.
    ASSERT_GT(list->model()->rowCount(), 0);
    const int rowHeight = RowRect(*list, 0).height();
    EXPECT_EQ(rowHeight, 16);
    EXPECT_EQ(list->viewport()->height() % rowHeight, 0) << list->objectName().toStdString();
  }
}

TEST_F(GeometryTest, FirstShowCentresTheWindowOnTheScreen) {
  OpenWindow();
  const QRect screen = form->screen()->geometry();
  const QRect frame = form->frameGeometry();
  EXPECT_GE(frame.left(), screen.left());
  EXPECT_GE(frame.top(), screen.top());
  // One pixel of slack, because centring and QRect::center() both work in whole pixels and round
  // when a size is odd.
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
}

struct PlacementCase {
  const char* what;
  QRect screen;
  QSize frame;
  QPoint expected;
};

// The frame, title bar included, centred on the whole screen and never above or left of it.
TEST(PlacementTest, CentresTheFrameAndKeepsItsTopLeftOnTheScreen) {
  // Each coordinate is the screen's origin plus half the room left over, and not less than the
  // origin. On the second screen x is 1920 + (1280 - 526) / 2 = 2297. With odd room, (1025 - 524)
  // / 2 = 250.5 becomes 250. On the screen at y 100 the room is 512 - 574 = -62, which would give
  // 69, so y is held at 100.
  const PlacementCase cases[] = {
      {"fits", {0, 0, 1920, 1080}, {526, 574}, {697, 253}},
      {"odd room rounds down", {0, 0, 1025, 769}, {524, 570}, {250, 99}},
      {"second screen right of the first", {1920, 0, 1280, 1024}, {526, 574}, {2297, 225}},
      {"screen left of and above the first", {-1280, -200, 1280, 1024}, {526, 574}, {-903, 25}},
      // A 1280x1024 screen at scale factor 2: 640x512 logical, the frame taller than that.
      {"scale 2, taller than the screen", {0, 0, 640, 512}, {526, 574}, {57, 0}},
      {"wider and taller than the screen", {0, 0, 400, 300}, {526, 574}, {0, 0}},
      {"taller on a screen with an offset", {1280, 100, 640, 512}, {526, 574}, {1337, 100}},
      {"exactly the screen", {0, 0, 526, 574}, {526, 574}, {0, 0}},
  };
  for (const PlacementCase& c : cases) {
    const QPoint at = CentredFramePosition(c.screen, c.frame);
    EXPECT_EQ(at, c.expected) << c.what;
    // Checked apart from the expected values, so that a wrong entry in the table cannot let a
    // frame start off the screen.
    EXPECT_GE(at.x(), c.screen.left()) << c.what;
    EXPECT_GE(at.y(), c.screen.top()) << c.what;
  }
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) {
  // Must come before RunWindowTests, since Qt reads the variable when the application starts. It
  // replaces any value from the environment, because the tables in this program hold for 120
  // alone.
  qputenv("QT_FONT_DPI", "120");
  return belvane::ui::testing::RunWindowTests(argc, argv);
}
