#include "ui/RowListBox.h"

#include <algorithm>

namespace belvane::ui {

RowListBox::RowListBox(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  // The strip left below the last whole row keeps the list's own background.
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

void RowListBox::SetRowHeight(int height) {
  rowHeight_ = height;
  // Pictures keep a pixel above and below inside their row, whatever the screen's resolution.
  const int side = std::max(1, height - 2);
  setIconSize(QSize(side, side));
  for (int row = 0; row < count(); ++row) item(row)->setSizeHint(QSize(0, rowHeight_));
  KeepWholeRows();
}

void RowListBox::AddRows(const QStringList& texts) {
  const int first = count();
  addItems(texts);
  for (int row = first; row < count(); ++row) item(row)->setSizeHint(QSize(0, rowHeight_));
}

void RowListBox::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  KeepWholeRows();
}

void RowListBox::KeepWholeRows() {
  const int inner = height() - 2 * frameWidth();
  const int spare = rowHeight_ > 0 && inner > 0 ? inner % rowHeight_ : 0;
  if (viewportMargins().bottom() != spare) setViewportMargins(0, 0, 0, spare);
}

}  // namespace belvane::ui
