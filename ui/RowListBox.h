#pragma once
// What the directory and file lists share: rows one line of their font high, as that font
// lays a line out at this screen's density, accents included, and only whole rows in view, so
// the last row on show is never cut off.
#include <QFontMetricsF>
#include <QListView>
#include <QListWidget>

namespace belvane::ui {

// The height of a row that holds one line of text in the font of `metrics` whole: its line
// spacing, or more where accents on capitals reach above it, in whole pixels.
int LineHeight(const QFontMetricsF& metrics);

// `View` is QListView or QListWidget.
template <class View>
class RowView : public View {
 public:
  explicit RowView(QWidget* parent = nullptr);

  int RowHeight() const { return rowHeight_; }
  // The rows' text, as each row stands on its bottom edge.
  static constexpr Qt::Alignment kRowAlignment = Qt::AlignLeft | Qt::AlignBottom;

 protected:
  // The font has given rows another height; each row must take it.
  virtual void RowHeightChanged() {}
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FollowFont();
  void KeepWholeRows();

  int rowHeight_ = 0;
};

extern template class RowView<QListView>;
extern template class RowView<QListWidget>;

// The directory list's rows are items of their own.
class RowListBox : public RowView<QListWidget> {
 public:
  using RowView::RowView;

 protected:
  // New rows take the row height.
  void AddRows(const QStringList& texts);
  // The row height, and the text standing on the row's bottom edge.
  void ShapeRow(QListWidgetItem& row) const;
  void RowHeightChanged() override;
};

}  // namespace belvane::ui
