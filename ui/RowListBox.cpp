#include "ui/RowListBox.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace belvane::ui {
namespace {

// The accented capitals of the code page the tags are in, the tallest letters a name shows.
const QString kAccentedCapitals = QString::fromUtf8(
    "\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd\u00ce\u00cf\u00d1\u00d2"
    "\u00d3\u00d4\u00d5\u00d6\u00d9\u00da\u00db\u00dc\u00dd\u0160\u017d\u0178");

}  // namespace

int LineHeight(const QFontMetricsF& metrics) {
  // A row's text stands on the row's bottom edge in a box of the font's height, rounded as the
  // list rounds it. Accents on capitals may reach above the font's ascent (they do in the
  // common sans-serif fonts at small sizes); the row then makes room for them above the box.
  const qreal box = std::round(metrics.height());
  const qreal accents = -metrics.tightBoundingRect(kAccentedCapitals).top();
  return static_cast<int>(std::ceil(std::max(metrics.lineSpacing(), box - metrics.ascent() + accents)));
}

template <class View>
RowView<View>::RowView(QWidget* parent) : View(parent) {
  this->setUniformItemSizes(true);
  this->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  this->setTextElideMode(Qt::ElideRight);
  // The strip left below the last whole row keeps the list's own background.
  this->setBackgroundRole(QPalette::Base);
  this->setAutoFillBackground(true);
  FollowFont();
}

template <class View>
void RowView<View>::FollowFont() {
  rowHeight_ = LineHeight(QFontMetricsF(this->font(), this));
  // Pictures keep a pixel above and below inside their row, whatever the screen's resolution.
  const int side = std::max(1, rowHeight_ - 2);
  this->setIconSize(QSize(side, side));
  RowHeightChanged();
  KeepWholeRows();
}

template <class View>
void RowView<View>::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  KeepWholeRows();
}

template <class View>
void RowView<View>::changeEvent(QEvent* event) {
  View::changeEvent(event);
  if (event->type() == QEvent::FontChange) FollowFont();
}

template <class View>
void RowView<View>::KeepWholeRows() {
  const int inner = this->height() - 2 * this->frameWidth();
  const int spare = rowHeight_ > 0 && inner > 0 ? inner % rowHeight_ : 0;
  if (this->viewportMargins().bottom() != spare) this->setViewportMargins(0, 0, 0, spare);
}

// The frame is painted around the whole list, and the rows cover its inner edge; at a device
// pixel ratio above 1 the strip below the last whole row would show that edge as a notch. The
// strip is painted as the rows' background is, so the border runs straight past it.
template <class View>
bool RowView<View>::event(QEvent* event) {
  const bool handled = View::event(event);
  if (event->type() == QEvent::Paint && this->viewportMargins().bottom() > 0) {
    const QRect rows = this->viewport()->geometry();
    QPainter painter(this);
    painter.fillRect(QRect(rows.left(), rows.bottom() + 1, rows.width(), this->viewportMargins().bottom()),
                     this->palette().brush(QPalette::Base));
  }
  return handled;
}

template class RowView<QListView>;
template class RowView<QListWidget>;

void RowListBox::ShapeRow(QListWidgetItem& row) const {
  row.setSizeHint(QSize(0, RowHeight()));
  row.setTextAlignment(kRowAlignment);
}

void RowListBox::RowHeightChanged() {
  for (int row = 0; row < count(); ++row) ShapeRow(*item(row));
}

void RowListBox::AddRows(const QStringList& texts) {
  const int first = count();
  addItems(texts);
  for (int row = first; row < count(); ++row) ShapeRow(*item(row));
}

}  // namespace belvane::ui
