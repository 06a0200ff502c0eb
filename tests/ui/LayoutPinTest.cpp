// The main window's controls exactly as they stand, at 96, 120 and 144 ppi: each control's kind,
// caption, place and size, and the order Tab visits them in. Whatever is added to the window
// later goes beside these; none of them may move, change its caption or its place in the order.
#include <QAbstractButton>
#include <QLabel>

#include <cstdlib>
#include <map>
#include <span>
#include <sstream>

#include "tests/ui/WindowFixture.h"

namespace belvane::ui::testing {
namespace {

// One control as it stands right after the window opens with no file chosen. The places are in the
// window's own pixels and do not grow steadily with the resolution: Edit_Title is 250 wide at 96
// ppi, 313 at 120 and 188 at 144, so each resolution needs its own table.
struct Pin {
  const char* name;
  const char* kind;  // the Qt class the control is, or derives from
  // The value of the widget's "text" property. List views, combo boxes, the memo and the bevel
  // have no such property and are pinned as "", whatever they show; the progress bar has one,
  // "0%".
  const char* text;
  int x, y, width, height;
};

// clang-format off
constexpr Pin kAt96[] = {
    {"Bevel1", "QFrame", "", 13, 166, 391, 206},
    {"Button1", "QPushButton", "Select all", 346, 141, 60, 20},
    {"CheckBox_Author", "QCheckBox", "Change", 338, 221, 64, 14},
    {"CheckBox_Comment", "QCheckBox", "Change", 338, 272, 64, 14},
    {"CheckBox_Copyright", "QCheckBox", "Change", 338, 246, 64, 14},
    {"CheckBox_File", "QCheckBox", "Change", 338, 323, 64, 14},
    {"CheckBox_Perm", "QCheckBox", "Permission to save", 32, 323, 119, 14},
    {"CheckBox_Title", "QCheckBox", "Change", 338, 195, 64, 14},
    {"ComboBox1", "QComboBox", "", 83, 346, 148, 19},
    {"DirectoryListBox1", "QListView", "", 13, 6, 193, 131},
    {"DriveComboBox1", "QComboBox", "", 13, 141, 193, 18},
    {"Edit_Author", "QLineEdit", "", 83, 218, 250, 19},
    {"Edit_Copyright", "QLineEdit", "", 83, 243, 250, 19},
    {"Edit_File", "QLineEdit", "", 211, 320, 122, 19},
    {"Edit_Title", "QLineEdit", "", 83, 192, 250, 19},
    {"ExitButton", "QPushButton", "Exit", 218, 403, 90, 22},
    {"FileListBox1", "QListView", "", 211, 6, 193, 131},
    {"Label1", "QLabel", "Title:", 49, 195, 25, 13},
    {"Label10", "QLabel", "Comment:", 21, 272, 53, 13},
    {"Label2", "QLabel", "Copyright:", 21, 246, 53, 13},
    {"Label3", "QLabel", "Author:", 38, 221, 37, 13},
    {"Label4", "QLabel", "Belvane release 0.04", 211, 144, 106, 13},
    {"Label5", "QLabel", "HeaderPtr:", 20, 349, 54, 13},
    {"Label6", "QLabel", "Filename:", 153, 323, 49, 13},
    {"Label7", "QLabel", "ch", 154, 173, 12, 13},
    {"Label8", "QLabel", "kbps/ch", 230, 173, 40, 13},
    {"Label9", "QLabel", "kHz", 339, 173, 19, 13},
    {"Memo_Comment", "QPlainTextEdit", "", 83, 269, 250, 46},
    {"ProgressBar1", "QProgressBar", "0%", 134, 378, 270, 16},
    {"StaticText1", "QLabel", "", 237, 349, 97, 16},
    {"StaticText2", "QLabel", "", 13, 378, 116, 16},
    {"StaticText3", "QLabel", "", 83, 173, 65, 16},
    {"StaticText4", "QLabel", "", 192, 173, 33, 16},
    {"StaticText5", "QLabel", "", 301, 173, 33, 16},
    {"WriteButton", "QPushButton", "Write", 109, 403, 90, 22},
};
// Also the table for any resolution other than 96 and 144. Controls of fixed size stand here
// exactly as in kFixedPlaces in GeometryTest.cpp, so a change to one of them has to be made in
// both. Labels are pinned at their real width, not their least: Label1 is 33 wide where 29 is the
// least, and still ends at 60 + 33 = 93.
constexpr Pin kAt120[] = {
    {"Bevel1", "QFrame", "", 16, 208, 489, 257},
    {"Button1", "QPushButton", "Select all", 432, 176, 75, 25},
    {"CheckBox_Author", "QCheckBox", "Change", 424, 276, 79, 17},
    {"CheckBox_Comment", "QCheckBox", "Change", 424, 340, 79, 17},
    {"CheckBox_Copyright", "QCheckBox", "Change", 424, 308, 79, 17},
    {"CheckBox_File", "QCheckBox", "Change", 424, 404, 79, 17},
    {"CheckBox_Perm", "QCheckBox", "Permission to save", 37, 404, 151, 17},
    {"CheckBox_Title", "QCheckBox", "Change", 424, 244, 79, 17},
    {"ComboBox1", "QComboBox", "", 104, 432, 185, 24},
    {"DirectoryListBox1", "QListView", "", 16, 8, 241, 164},
    {"DriveComboBox1", "QComboBox", "", 16, 176, 241, 22},
    {"Edit_Author", "QLineEdit", "", 104, 272, 313, 24},
    {"Edit_Copyright", "QLineEdit", "", 104, 304, 313, 24},
    {"Edit_File", "QLineEdit", "", 264, 400, 153, 24},
    {"Edit_Title", "QLineEdit", "", 104, 240, 313, 24},
    {"ExitButton", "QPushButton", "Exit", 272, 504, 113, 27},
    {"FileListBox1", "QListView", "", 264, 8, 241, 164},
    {"Label1", "QLabel", "Title:", 60, 244, 33, 16},
    {"Label10", "QLabel", "Comment:", 24, 340, 69, 16},
    {"Label2", "QLabel", "Copyright:", 25, 308, 68, 16},
    {"Label3", "QLabel", "Author:", 45, 276, 48, 16},
    {"Label4", "QLabel", "Belvane release 0.04", 264, 180, 137, 16},
    {"Label5", "QLabel", "HeaderPtr:", 23, 436, 70, 16},
    {"Label6", "QLabel", "Filename:", 190, 404, 63, 16},
    {"Label7", "QLabel", "ch", 192, 216, 16, 16},
    {"Label8", "QLabel", "kbps/ch", 288, 216, 51, 16},
    {"Label9", "QLabel", "kHz", 424, 216, 25, 16},
    {"Memo_Comment", "QPlainTextEdit", "", 104, 336, 313, 57},
    {"ProgressBar1", "QProgressBar", "0%", 168, 472, 337, 20},
    {"StaticText1", "QLabel", "", 296, 436, 121, 20},
    {"StaticText2", "QLabel", "", 16, 472, 145, 20},
    {"StaticText3", "QLabel", "", 104, 216, 81, 20},
    {"StaticText4", "QLabel", "", 240, 216, 41, 20},
    {"StaticText5", "QLabel", "", 376, 216, 41, 20},
    {"WriteButton", "QPushButton", "Write", 136, 504, 113, 27},
};
// Places and fixed sizes are about 0.6 of those at 120 ppi, rounded: Bevel1's 489 x 257 becomes
// 293 x 154. Labels and check boxes follow the width of their text instead and have to be
// measured.
constexpr Pin kAt144[] = {
    {"Bevel1", "QFrame", "", 10, 125, 293, 154},
    {"Button1", "QPushButton", "Select all", 259, 106, 45, 15},
    {"CheckBox_Author", "QCheckBox", "Change", 251, 166, 50, 10},
    {"CheckBox_Comment", "QCheckBox", "Change", 251, 204, 50, 10},
    {"CheckBox_Copyright", "QCheckBox", "Change", 251, 185, 50, 10},
    {"CheckBox_File", "QCheckBox", "Change", 251, 242, 50, 10},
    {"CheckBox_Perm", "QCheckBox", "Permission to save", 17, 242, 94, 10},
    {"CheckBox_Title", "QCheckBox", "Change", 251, 146, 50, 10},
    {"ComboBox1", "QComboBox", "", 62, 259, 111, 14},
    {"DirectoryListBox1", "QListView", "", 10, 5, 145, 98},
    {"DriveComboBox1", "QComboBox", "", 10, 106, 145, 13},
    {"Edit_Author", "QLineEdit", "", 62, 163, 188, 14},
    {"Edit_Copyright", "QLineEdit", "", 62, 182, 188, 14},
    {"Edit_File", "QLineEdit", "", 158, 240, 92, 14},
    {"Edit_Title", "QLineEdit", "", 62, 144, 188, 14},
    {"ExitButton", "QPushButton", "Exit", 163, 302, 68, 16},
    {"FileListBox1", "QListView", "", 158, 5, 145, 98},
    {"Label1", "QLabel", "Title:", 35, 146, 20, 10},
    {"Label10", "QLabel", "Comment:", 14, 204, 42, 10},
    {"Label2", "QLabel", "Copyright:", 14, 185, 42, 10},
    {"Label3", "QLabel", "Author:", 26, 166, 30, 10},
    {"Label4", "QLabel", "Belvane release 0.04", 158, 108, 85, 10},
    {"Label5", "QLabel", "HeaderPtr:", 13, 262, 43, 10},
    {"Label6", "QLabel", "Filename:", 112, 242, 39, 10},
    {"Label7", "QLabel", "ch", 115, 130, 10, 10},
    {"Label8", "QLabel", "kbps/ch", 173, 130, 32, 10},
    {"Label9", "QLabel", "kHz", 254, 130, 15, 10},
    {"Memo_Comment", "QPlainTextEdit", "", 62, 202, 188, 36},
    {"ProgressBar1", "QProgressBar", "0%", 101, 283, 202, 12},
    {"StaticText1", "QLabel", "", 178, 262, 73, 12},
    {"StaticText2", "QLabel", "", 10, 283, 87, 12},
    {"StaticText3", "QLabel", "", 62, 130, 49, 12},
    {"StaticText4", "QLabel", "", 144, 130, 25, 12},
    {"StaticText5", "QLabel", "", 226, 130, 25, 12},
    {"WriteButton", "QPushButton", "Write", 82, 302, 68, 16},
};
// clang-format on

// The order Tab visits the controls in from the folder list, once round; "Permission to save"
// joins it after "Filename:"'s field only while the file name's "Change" box is checked.
const std::vector<QString> kTabOrder{
    "DirectoryListBox1", "FileListBox1",       "DriveComboBox1", "Button1",     "Edit_Title",
    "Edit_Author",       "Edit_Copyright",     "Edit_File",      "ComboBox1",   "CheckBox_Title",
    "CheckBox_Author",   "CheckBox_Copyright", "CheckBox_File",  "WriteButton", "ExitButton",
    "CheckBox_Comment",  "Memo_Comment"};

class LayoutPinTest : public WindowTest {
 protected:
  // Takes the resolution from the variable main makes sure is set, not from the window. A value
  // that is not a number gives 0, and PinsAt then picks the 120 ppi table.
  int Dpi() const { return std::atoi(qgetenv("QT_FONT_DPI").constData()); }

  // The names of the controls Tab reaches from the folder list until it comes back to it.
  std::vector<QString> TabRound() {
    std::vector<QString> visited;
    form->DirectoryListBox1->setFocus();
    // The limit only has to be above the longest round, 18 stops. It ends the loop if the focus
    // never comes back to the folder list: a control that kept Tab for itself would be recorded
    // again and again, and the comparison would fail instead of the test hanging.
    for (int step = 0; step < 40; ++step) {
      QWidget* focused = QApplication::focusWidget();
      // At step 0 the folder list has the focus because it was just given it, so only a later
      // visit means the round is complete.
      if (!focused || (step > 0 && focused == form->DirectoryListBox1)) break;
      visited.push_back(focused->objectName());
      QTest::keyClick(focused, Qt::Key_Tab);
    }
    return visited;
  }
};

// Writes the widget in the form of a table entry, so the failure message can be compared with the
// pin field by field. The class is the widget's own and may be a subclass of the pinned kind; that
// difference alone fails nothing, as the test asks inherits().
std::string Describe(const QWidget& widget) {
  const QVariant text = widget.property("text");
  const QRect place = widget.geometry();
  std::ostringstream out;
  out << "{\"" << widget.objectName().toStdString() << "\", \"" << widget.metaObject()->className()
      << "\", \"" << text.toString().toStdString() << "\", " << place.x() << ", " << place.y() << ", "
      << place.width() << ", " << place.height() << "}";
  return out.str();
}

std::string Describe(const Pin& pin) {
  std::ostringstream out;
  out << "{\"" << pin.name << "\", \"" << pin.kind << "\", \"" << pin.text << "\", " << pin.x << ", " << pin.y
      << ", " << pin.width << ", " << pin.height << "}";
  return out.str();
}

// The spans refer to constant arrays that last for the whole program, so they may be kept and
// returned freely.
std::span<const Pin> PinsAt(int dpi) {
  if (dpi == 96) return kAt96;
  if (dpi == 144) return kAt144;
  return kAt120;
}

TEST_F(LayoutPinTest, EveryControlKeepsItsKindCaptionAndPlace) {
  OpenWindow();
  std::map<std::string, const QWidget*> shown;
  // Direct children only, which leaves out the inner parts of the controls, such as the viewports
  // and scroll bars of the lists. isVisibleTo leaves out children that are hidden in the window
  // itself, so a hidden control needs no pin.
  for (const QWidget* child : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->isVisibleTo(form.get())) shown[child->objectName().toStdString()] = child;
  const int dpi = Dpi();
  const std::span<const Pin> pins = PinsAt(dpi);
  // Catches what the loop below cannot: a visible control that has no pin. Any control added to
  // the window must therefore get an entry in all three tables. Two controls of the same name
  // would share one place in the map and make the count too small.
  ASSERT_EQ(shown.size(), pins.size());
  for (const Pin& pin : pins) {
    const auto found = shown.find(pin.name);
    // Has to stop the test, since found is dereferenced on the next line.
    ASSERT_NE(found, shown.end()) << pin.name;
    const QWidget& widget = *found->second;
    EXPECT_TRUE(widget.inherits(pin.kind)) << pin.name << " is a " << widget.metaObject()->className();
    EXPECT_EQ(widget.property("text").toString(), QString::fromUtf8(pin.text)) << pin.name;
    EXPECT_EQ(widget.geometry(), QRect(pin.x, pin.y, pin.width, pin.height))
        << "at " << dpi << " ppi " << Describe(widget) << ", pinned " << Describe(pin);
  }
}

TEST_F(LayoutPinTest, TabVisitsTheControlsInTheirOrder) {
  OpenWindow();
  EXPECT_EQ(TabRound(), kTabOrder);
  // Checking the file name's "Change" box enables "Permission to save", which Tab passed over in
  // the first round because it was disabled. The click may move the focus, but TabRound puts it
  // back on the folder list before it starts.
  QTest::mouseClick(form->CheckBox_File, Qt::LeftButton);
  std::vector<QString> withPermission = kTabOrder;
  withPermission.insert(withPermission.begin() + 7, "CheckBox_Perm");
  EXPECT_EQ(TabRound(), withPermission);
}

}  // namespace
}  // namespace belvane::ui::testing

int main(int argc, char** argv) {
  // Only a default: a value already in the environment is kept, which is how the same program is
  // run at 96 and 144 ppi. It must be set before RunWindowTests, because Qt reads it when the
  // application starts and Dpi reads it again to choose the table.
  if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "120");
  return belvane::ui::testing::RunWindowTests(argc, argv);
}
