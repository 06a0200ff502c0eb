#pragma once
// What the directory and file lists share: rows one line of their font high, as that font
// lays a line out at this screen's density, accents included, and only whole rows in view, so
// the last row on show is never cut off.
#include <QFontMetricsF>
#include <QListWidget>

namespace belvane::ui {

// The height of a row that holds one line of text in the font of `metrics` whole: its line
// spacing, or more where accents on capitals reach above it, in whole pixels.
int LineHeight(const QFontMetricsF& metrics);

class RowListBox : public QListWidget {
 public:
  explicit RowListBox(QWidget* parent = nullptr);

  int RowHeight() const { return rowHeight_; }

 protected:
  // New rows take the row height.
  void AddRows(const QStringList& texts);
  // The row height, and the text standing on the row's bottom edge.
  void ShapeRow(QListWidgetItem& row) const;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FollowFont();
  void KeepWholeRows();

  int rowHeight_ = 0;
};

}  // namespace belvane::ui
