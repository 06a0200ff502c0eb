/*
 * Shows what a typed pattern would do to each file and lets OK through only when it would do
 * something. The constructor builds the widgets, then fills the table once; after that each edit
 * of the pattern runs UpdatePreview again. The previewer is called directly within that edit, so
 * its running time is felt while typing. The dialog itself changes no file: the caller reads
 * Pattern() after it is accepted.
 */
#include "ui/NamePreviewDialog.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "ui/WindowTexts.h"

namespace belvane::ui {
namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }

QTableWidgetItem* Cell(const QString& text) {
  auto* cell = new QTableWidgetItem(text);
  cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return cell;
}

}  // namespace

NamePreviewDialog::NamePreviewDialog(QWidget* parent, const PreviewTexts& texts, const QString& pattern,
                                     Previewer previewer)
    : QDialog(parent), previewer_(std::move(previewer)) {
  setObjectName(QStringLiteral("NamePreviewDialog"));
  setWindowTitle(texts.Title);
  auto* caption = new QLabel(texts.Pattern);
  pattern_ = new QLineEdit(pattern);
  // The mnemonic's "&" is taken out, as a screen reader is to get the plain caption.
  pattern_->setAccessibleName(QString(texts.Pattern).remove(u'&'));
  caption->setBuddy(pattern_);
  fault_ = new QLabel;
  fault_->setWordWrap(true);
  fault_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  fault_->setAccessibleName(Text(texts::kPatternFault));
  table_ = new QTableWidget(0, 3);
  table_->setHorizontalHeaderLabels({Text(texts::kFileColumn), texts.Result, Text(texts::kMarkColumn)});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Tab leaves the table for the buttons, as in every other control of the dialog.
  table_->setTabKeyNavigation(false);
  table_->setAccessibleName(Text(texts::kPreviewTable));
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel);
  buttons_->addButton(texts.Ok, QDialogButtonBox::AcceptRole);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addWidget(pattern_);
  layout->addWidget(fault_);
  layout->addWidget(table_);
  layout->addWidget(buttons_);
  setTabOrder(pattern_, table_);
  // OkButton() searches the button box, so the button must have been added before this.
  setTabOrder(table_, OkButton());
  // The starting pattern was set before this connection and raised no update, hence the direct
  // call at the end of the constructor.
  connect(pattern_, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  resize(720, 420);
  UpdatePreview();
}

std::string NamePreviewDialog::Pattern() const { return pattern_->text().toStdString(); }

QPushButton* NamePreviewDialog::OkButton() const {
  // The cast holds because the accept button was made by addButton from a text, which creates a
  // QPushButton.
  for (QAbstractButton* button : buttons_->buttons())
    if (buttons_->buttonRole(button) == QDialogButtonBox::AcceptRole)
      return static_cast<QPushButton*>(button);
  return nullptr;
}

void NamePreviewDialog::UpdatePreview() {
  const PatternPreview preview = previewer_(Pattern());
  fault_->setText(preview.Fault);
  fault_->setVisible(!preview.Fault.isEmpty());
  // Rows beyond the new count are deleted with their cells. In those that stay, setItem deletes
  // the old cell and the table owns the new one.
  table_->setRowCount(static_cast<int>(preview.Rows.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const PreviewRow& shown = preview.Rows[static_cast<std::size_t>(row)];
    table_->setItem(row, 0, Cell(shown.File));
    table_->setItem(row, 1, Cell(shown.Result));
    table_->setItem(row, 2, Cell(shown.Mark));
  }
  table_->resizeColumnToContents(0);
  // A pattern that is valid but changes nothing, such as one giving every file its present name,
  // leaves OK disabled too.
  OkButton()->setEnabled(preview.Fault.isEmpty() && preview.AnyChange);
}

}  // namespace belvane::ui
