// The window's controls as laid out for a 120 ppi screen, scaled to this one.
#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <limits>

#include "ui/NamedComboAccessible.h"
#include "ui/Placement.h"
#include "ui/TagText.h"
#include "ui/Unit1.h"
#include "vqf/HeaderPtrChoice.h"

namespace belvane::ui {
namespace {

constexpr int kDesignDpi = 120;
constexpr int kClientWidth = 522;
constexpr int kClientHeight = 548;
constexpr double kFontPoints = 13.0 * 72 / kDesignDpi;  // 13 design pixels: 7.8 pt
// What the comment memo's 57 design pixels show at 120 ppi. Scaled down to 144 ppi's 72
// logical dpi, they would cut the third line, since each line is rounded up to whole pixels.
constexpr int kCommentLines = 3;

QFont WindowFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(kFontPoints);
  return font;
}

}  // namespace

int TForm1::Scaled(int design) const { return (design * dpi_ + kDesignDpi / 2) / kDesignDpi; }

QRect TForm1::ScaledRect(DesignRect place) const {
  return QRect(Scaled(place.x), Scaled(place.y), Scaled(place.width), Scaled(place.height));
}

template <class Widget>
Widget* TForm1::Make(const char* name, DesignRect place) {
  auto* widget = new Widget(this);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(ScaledRect(place));
  return widget;
}

void TForm1::CreateControls() {
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFixedSize(Scaled(kClientWidth), Scaled(kClientHeight));

  Bevel1 = Make<QFrame>("Bevel1", {16, 208, 489, 257});
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
  CreateFileControls();
  CreateDisplays();
  CreateTagFields();
  CreateWriteControls();
  KeepCaptionsClear();
  SetTabOrder();
  NameForScreenReaders();
}

// A screen reader names each control by its caption, as a person sees it; none of what shows
// changes. Each label leads to its field, as its buddy.
void TForm1::NameForScreenReaders() {
  const auto name = [](QWidget* control, const char* text) {
    control->setAccessibleName(QString::fromUtf8(text));
  };
  name(DirectoryListBox1, "Folders");
  name(FileListBox1, "Files");
  SpeakByName(*DriveComboBox1, QStringLiteral("Drive"));
  SpeakByName(*ComboBox1, QStringLiteral("Header pointer"));
  name(StaticText1, "Header pointer found");
  name(StaticText2, "File being written");
  name(StaticText3, "Channels");
  name(StaticText4, "Bit rate per channel");
  name(StaticText5, "Sampling rate");
  name(ProgressBar1, "Progress of the write");
  Label5->setBuddy(ComboBox1);
  for (const TagField& tag : tagFields_) {
    const TagRow& row = kTagTable[tag.tag];
    QString caption = QString::fromLatin1(row.Label);
    caption.chop(1);  // its colon
    tag.Field()->setAccessibleName(caption);
    tag.change->setAccessibleName(QStringLiteral("Change ") + QString::fromLatin1(row.Noun));
  }
  for (auto [label, field] : {std::pair<QLabel*, QWidget*>{Label1, Edit_Title},
                              {Label3, Edit_Author},
                              {Label2, Edit_Copyright},
                              {Label10, Memo_Comment},
                              {Label6, Edit_File}})
    label->setBuddy(field);
}

// A caption grown to its text may reach into a neighbour or across the bevel's outline. It
// steps back into the room its row leaves it. Right-anchored captions go first, since they
// grow toward the bevel's open edge; the others then fit into what is left beside them.
void TForm1::KeepCaptionsClear() {
  std::stable_partition(captions_.begin(), captions_.end(),
                        [](const auto& caption) { return caption.second; });
  std::vector<const QWidget*> placed;
  for (const auto& [caption, anchoredRight] : captions_) {
    const auto [low, high] = RoomOf(*caption, placed);
    const int left = std::clamp(caption->x(), low, std::max(low, high - caption->width()));
    caption->move(left, caption->y());
    placed.push_back(caption);
  }
}

// From the right edge of what is left of `caption` on its row to the left edge of what is
// right of it: the controls of fixed size and the captions already placed. Two captions keep
// a small gap between their texts.
std::pair<int, int> TForm1::RoomOf(const QWidget& caption, const std::vector<const QWidget*>& placed) const {
  const QRect own = caption.geometry();
  const bool inBevel = Bevel1->geometry().contains(own.center());
  const QRect inside = Bevel1->contentsRect().translated(Bevel1->pos());
  int low = inBevel ? inside.left() : 0;
  int high = inBevel ? inside.right() + 1 : width();
  const int gap = std::max(1, Scaled(2));
  for (const QObject* child : children()) {
    if (!child->isWidgetType() || child == &caption || child == Bevel1) continue;
    const auto* other = static_cast<const QWidget*>(child);
    const bool isCaption =
        std::any_of(captions_.begin(), captions_.end(), [&](const auto& c) { return c.first == other; });
    if (isCaption && std::find(placed.begin(), placed.end(), other) == placed.end()) continue;
    const QRect rect = other->geometry();
    if (rect.bottom() < own.top() || rect.top() > own.bottom()) continue;
    const int space = isCaption ? gap : 0;
    if (rect.center().x() < own.center().x())
      low = std::max(low, rect.right() + 1 + space);
    else
      high = std::min(high, rect.left() - space);
  }
  return {low, high};
}

void TForm1::CreateFileControls() {
  DirectoryListBox1 = Make<DirectoryListBox>("DirectoryListBox1", {16, 8, 241, 164});
  FileListBox1 = Make<FileListBox>("FileListBox1", {264, 8, 241, 164});
  DriveComboBox1 = Make<DriveComboBox>("DriveComboBox1", {16, 176, 241, 22});
  Button1 = MakeButton("Button1", QStringLiteral("Select all"), {432, 176, 75, 25});
  Label4 = MakeLabel("Label4", QStringLiteral("Belvane release " BELVANE_VERSION), {264, 180, 123, 16},
                     Qt::AlignLeft);
}

void TForm1::CreateDisplays() {
  StaticText3 = MakeDisplay("StaticText3", {104, 216, 81, 20}, Qt::AlignRight);
  Label7 = MakeLabel("Label7", QStringLiteral("ch"), {192, 216, 14, 16}, Qt::AlignLeft);
  StaticText4 = MakeDisplay("StaticText4", {240, 216, 41, 20}, Qt::AlignRight);
  Label8 = MakeLabel("Label8", QStringLiteral("kbps/ch"), {288, 216, 50, 16}, Qt::AlignLeft);
  StaticText5 = MakeDisplay("StaticText5", {376, 216, 41, 20}, Qt::AlignRight);
  Label9 = MakeLabel("Label9", QStringLiteral("kHz"), {424, 216, 23, 16}, Qt::AlignLeft);
}

void TForm1::CreateTagFields() {
  Label1 = MakeLabel("Label1", QStringLiteral("Title:"), {64, 244, 29, 16}, Qt::AlignRight);
  Edit_Title = MakeEdit("Edit_Title", {104, 240, 313, 24});
  CheckBox_Title = MakeCheckBox("CheckBox_Title", QStringLiteral("Change"), {424, 244, 73, 17}, true);
  Label3 = MakeLabel("Label3", QStringLiteral("Author:"), {52, 276, 41, 16}, Qt::AlignRight);
  Edit_Author = MakeEdit("Edit_Author", {104, 272, 313, 24});
  CheckBox_Author = MakeCheckBox("CheckBox_Author", QStringLiteral("Change"), {424, 276, 73, 17}, true);
  Label2 = MakeLabel("Label2", QStringLiteral("Copyright:"), {33, 308, 60, 16}, Qt::AlignRight);
  Edit_Copyright = MakeEdit("Edit_Copyright", {104, 304, 313, 24});
  CheckBox_Copyright = MakeCheckBox("CheckBox_Copyright", QStringLiteral("Change"), {424, 308, 73, 17}, true);
  Label10 = MakeLabel("Label10", QStringLiteral("Comment:"), {33, 340, 60, 16}, Qt::AlignRight);
  Memo_Comment = Make<CommentMemo>("Memo_Comment", {104, 336, 313, 57});
  Memo_Comment->ShowWholeLines(kCommentLines);
  CheckBox_Comment = MakeCheckBox("CheckBox_Comment", QStringLiteral("Change"), {424, 340, 73, 17}, true);
  CheckBox_Perm =
      MakeCheckBox("CheckBox_Perm", QStringLiteral("Permission to save"), {40, 404, 137, 17}, false);
  CheckBox_Perm->setEnabled(false);
  Label6 = MakeLabel("Label6", QStringLiteral("Filename:"), {194, 404, 59, 16}, Qt::AlignRight);
  Edit_File = MakeEdit("Edit_File", {264, 400, 153, 24});
  CheckBox_File = MakeCheckBox("CheckBox_File", QStringLiteral("Change"), {424, 404, 73, 17}, false);
  Label5 = MakeLabel("Label5", QStringLiteral("HeaderPtr:"), {28, 436, 65, 16}, Qt::AlignRight);
  ComboBox1 = Make<QComboBox>("ComboBox1", {104, 432, 185, 24});
  for (const HeaderPtrEntry& entry : kHeaderPtrEntries) ComboBox1->addItem(QString::fromLatin1(entry.Text));
  StaticText1 = MakeDisplay("StaticText1", {296, 436, 121, 20}, Qt::AlignLeft);
  FindTagFields();
  for (const TagField& tag : tagFields_) SetFieldBackground(tag.Field(), tag.change->isChecked());
}

void TForm1::CreateWriteControls() {
  StaticText2 = MakeDisplay("StaticText2", {16, 472, 145, 20}, Qt::AlignLeft);
  ProgressBar1 = Make<QProgressBar>("ProgressBar1", {168, 472, 337, 20});
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);
  WriteButton = MakeButton("WriteButton", QStringLiteral("Write"), {136, 504, 113, 27});
  ExitButton = MakeButton("ExitButton", QStringLiteral("Exit"), {272, 504, 113, 27});
}

void TForm1::SetTabOrder() {
  // The focusable controls by their place in the tab order; displays and the bar take none.
  const QWidget* const order[] = {
      DirectoryListBox1,  FileListBox1,  DriveComboBox1, Button1,    Edit_Title,       Edit_Author,
      Edit_Copyright,     CheckBox_Perm, Edit_File,      ComboBox1,  CheckBox_Title,   CheckBox_Author,
      CheckBox_Copyright, CheckBox_File, WriteButton,    ExitButton, CheckBox_Comment, Memo_Comment};
  for (std::size_t i = 1; i < std::size(order); ++i)
    QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

// A label sizes itself to its text, as a caption would, keeping the edge its alignment
// anchors, so no fallback font can clip it.
QLabel* TForm1::MakeLabel(const char* name, const QString& text, DesignRect place, Qt::Alignment alignment) {
  auto* label = Make<QLabel>(name, place);
  label->setText(text);
  label->setAlignment(alignment | Qt::AlignTop);
  const int width = std::max(label->width(), label->sizeHint().width());
  const int left = alignment & Qt::AlignRight ? label->geometry().right() + 1 - width : label->x();
  label->setGeometry(left, label->y(), width, label->height());
  captions_.emplace_back(label, bool(alignment & Qt::AlignRight));
  return label;
}

QLabel* TForm1::MakeDisplay(const char* name, DesignRect place, Qt::Alignment alignment) {
  auto* display = Make<QLabel>(name, place);
  display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  display->setAlignment(alignment | Qt::AlignVCenter);
  display->setTextFormat(Qt::PlainText);
  display->setFocusPolicy(Qt::NoFocus);
  return display;
}

QLineEdit* TForm1::MakeEdit(const char* name, DesignRect place) {
  auto* edit = Make<QLineEdit>(name, place);
  // Qt cuts at 32767 characters by default, which would shorten long tags on a write.
  edit->setMaxLength(std::numeric_limits<int>::max());
  edit->setValidator(new CodePageValidator(edit));
  return edit;
}

QCheckBox* TForm1::MakeCheckBox(const char* name, const QString& text, DesignRect place, bool checked) {
  auto* box = Make<QCheckBox>(name, place);
  box->setText(text);
  box->setChecked(checked);
  if (box->sizeHint().width() > box->width()) box->resize(box->sizeHint().width(), box->height());
  captions_.emplace_back(box, false);
  return box;
}

QPushButton* TForm1::MakeButton(const char* name, const QString& text, DesignRect place) {
  auto* button = Make<QPushButton>(name, place);
  button->setText(text);
  // Enter presses the button that has the focus; there is no default button to take it.
  button->setAutoDefault(true);
  return button;
}

void TForm1::SetFieldBackground(QWidget* field, bool changing) {
  QPalette palette = field->palette();
  const QPalette& system = QApplication::palette();
  palette.setColor(QPalette::Base, system.color(changing ? QPalette::Base : QPalette::Button));
  field->setPalette(palette);
}

// Frame margins are known only once the window manager has framed the window; until then
// the frame is taken as the client area, and the window is centred again when they arrive.
void TForm1::CentreOnScreen() {
  const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!target || !windowHandle()) return;
  const QSize frame = frameGeometry().size().expandedTo(size());
  awaitingFrame_ = frame == size();
  // The position of the frame, not of the client area, so the title bar is placed too.
  windowHandle()->setFramePosition(CentredFramePosition(target->geometry(), frame));
}

void TForm1::CentreOnceFramed() {
  if (awaitingFrame_ && frameGeometry().size() != size()) CentreOnScreen();
}

}  // namespace belvane::ui
