/*
 * Builds a grid with one row per tag, lets the user tick rows to change or remove, and turns the
 * ticked rows into edits. The constructor fills the rows from the start texts, then sets up the
 * button box. User edits arrive in Edited, which ticks the change box; the toggle handlers keep a
 * row's two boxes from both being on and refresh the write button. A caller reads the result
 * through Edits, which looks at the widgets' current state, so the dialog has to be alive at that
 * point.
 */
#include "ui/AllTagsDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>

#include "ui/TagText.h"
#include "ui/WindowTexts.h"

namespace belvane::ui {
namespace {

// The comment's field shows this many lines, as the main window's does.
constexpr int kCommentLines = 3;

QString Text(const char* text) { return QString::fromUtf8(text); }

}  // namespace

AllTagsDialog::AllTagsDialog(QWidget* parent, const QString& title, const TagStarts& starts)
    : QDialog(parent) {
  setObjectName(QStringLiteral("AllTagsDialog"));
  setWindowTitle(title);
  // Created without a parent: the scroll area takes ownership in setWidget, and the dialog's
  // layout then gives the scroll area its parent.
  auto* rows = new QWidget;
  auto* grid = new QGridLayout(rows);
  int column = 0;
  for (const char* heading :
       {texts::kTagColumn, texts::kTextColumn, texts::kChangeColumn, texts::kRemoveColumn})
    grid->addWidget(new QLabel(Text(heading)), 0, column++);
  for (TagIndex tag = 0; tag < kTagCount; ++tag) AddRow(*grid, tag, starts[tag]);
  grid->setColumnStretch(1, 1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(rows);
  scroll->setWidgetResizable(true);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel);
  buttons_->addButton(Text(texts::kWrite), QDialogButtonBox::AcceptRole);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll);
  layout->addWidget(buttons_);
  // The height follows the rows up to 640 pixels: rows 300 high give 380, while rows 700 high give
  // 640 and scroll.
  resize(rows->sizeHint().width() + 40, std::min(rows->sizeHint().height() + 80, 640));
  // Needs the boxes of every row and buttons_ in place, so it comes last. With nothing ticked yet,
  // the write button starts disabled.
  UpdateWriteButton();
}

void AllTagsDialog::AddRow(QGridLayout& grid, TagIndex tag, const TagStart& start) {
  const TagRow& tagRow = kTagTable[tag];
  Row& row = rows_[tag];
  const int line = static_cast<int>(tag) + 1;
  auto* key = new QLabel(QString::fromLatin1(tagRow.Key));
  grid.addWidget(key, line, 0, Qt::AlignTop);
  QWidget* field = nullptr;
  if (tagRow.Kind == TagKind::Comment) {
    row.memo = new CommentMemo;
    row.memo->setPlainText(start.Text);
    row.memo->setPlaceholderText(start.Different ? Text(texts::kDifferent) : QString());
    // Frame and document margin count above and below the text. With a line spacing of 16, a frame
    // of 1 and a margin of 4, the height is 3 * 16 + 2 * 5 = 58.
    row.memo->setFixedHeight(
        row.memo->fontMetrics().lineSpacing() * kCommentLines +
        2 * (row.memo->frameWidth() + static_cast<int>(row.memo->document()->documentMargin())));
    // textChanged also fires for setPlainText, so the connection is made after the start text is
    // in. Earlier, Edited would run while row.change is still null.
    connect(row.memo, &QPlainTextEdit::textChanged, this, [this, tag] { Edited(tag); });
    field = row.memo;
  } else {
    row.edit = new QLineEdit(start.Text);
    // QLineEdit otherwise stops at 32767 characters.
    row.edit->setMaxLength(std::numeric_limits<int>::max());
    row.edit->setValidator(new CodePageValidator(row.edit));
    row.edit->setCursorPosition(0);
    if (start.Different) row.edit->setPlaceholderText(Text(texts::kDifferent));
    // textEdited fires for the user's edits and not for setText, so text set by code ticks
    // nothing.
    connect(row.edit, &QLineEdit::textEdited, this, [this, tag] { Edited(tag); });
    field = row.edit;
  }
  const QString noun = QString::fromLatin1(tagRow.Noun);
  field->setAccessibleName(noun);
  key->setBuddy(field);
  row.change = new QCheckBox;
  row.change->setAccessibleName(Text(texts::kChangeColumn) + u' ' + noun);
  // Written as it stands, a tag shown as different would become empty in every file.
  row.change->setEnabled(!start.Different);
  row.remove = new QCheckBox;
  row.remove->setAccessibleName(Text(texts::kRemoveColumn) + u' ' + noun);
  // The reference stays valid because rows_ is a member array that never moves its elements.
  // Clearing the other box fires its handler with false, which goes no further than the button
  // update, so the two do not call each other endlessly.
  connect(row.change, &QCheckBox::toggled, this, [this, &row](bool on) {
    if (on) row.remove->setChecked(false);
    UpdateWriteButton();
  });
  connect(row.remove, &QCheckBox::toggled, this, [this, &row](bool on) {
    if (on) row.change->setChecked(false);
    UpdateWriteButton();
  });
  grid.addWidget(field, line, 1);
  grid.addWidget(row.change, line, 2, Qt::AlignTop | Qt::AlignHCenter);
  grid.addWidget(row.remove, line, 3, Qt::AlignTop | Qt::AlignHCenter);
}

// Editing a row's text means writing it: its "Change" box is ticked, and a row shown as
// different holds a text of its own from now on.
void AllTagsDialog::Edited(TagIndex tag) {
  Row& row = rows_[tag];
  // Otherwise a text typed and deleted again would bring the placeholder back, though the row now
  // stands for an empty text.
  if (row.edit) row.edit->setPlaceholderText(QString());
  if (row.memo) row.memo->setPlaceholderText(QString());
  row.change->setEnabled(true);
  // Ticking also clears the remove box through the toggle handler. On further edits the box is
  // already on and nothing toggles.
  row.change->setChecked(true);
  if (TextEdited) TextEdited(tag, TextOf(tag));
}

void AllTagsDialog::UpdateWriteButton() {
  bool any = false;
  for (const Row& row : rows_) any = any || row.change->isChecked() || row.remove->isChecked();
  WriteButton()->setEnabled(any);
}

// Found by its role, so the cast relies on the constructor's text button being the one with
// AcceptRole.
QPushButton* AllTagsDialog::WriteButton() const {
  for (QAbstractButton* button : buttons_->buttons())
    if (buttons_->buttonRole(button) == QDialogButtonBox::AcceptRole)
      return static_cast<QPushButton*>(button);
  return nullptr;
}

QWidget* AllTagsDialog::Field(TagIndex tag) const {
  return rows_[tag].memo ? static_cast<QWidget*>(rows_[tag].memo) : rows_[tag].edit;
}

QString AllTagsDialog::TextOf(TagIndex tag) const {
  return rows_[tag].memo ? rows_[tag].memo->toPlainText() : rows_[tag].edit->text();
}

// Rows with neither box ticked add nothing to the edits. A text that cannot be converted raises
// here, and the caller then gets no edits at all.
TagEdits AllTagsDialog::Edits() const {
  TagEdits edits;
  for (TagIndex tag = 0; tag < kTagCount; ++tag) {
    const Row& row = rows_[tag];
    if (row.remove->isChecked()) {
      edits.Remove(tag);
    } else if (row.change->isChecked() && row.memo) {
      edits.Write(tag, row.memo->CommentBytes());
    } else if (row.change->isChecked()) {
      edits.Write(tag, FieldToTag(row.edit->text(), kTagTable[tag].Noun));
    }
  }
  return edits;
}

}  // namespace belvane::ui
