#pragma once
// What the directory and file lists share: rows one line of the font high, and only whole
// rows in view, so the last row on show is never cut off.
#include <QListWidget>

namespace belvane::ui {

class RowListBox : public QListWidget {
 public:
  explicit RowListBox(QWidget* parent = nullptr);

  void SetRowHeight(int height);
  int RowHeight() const { return rowHeight_; }

 protected:
  // New rows take the row height.
  void AddRows(const QStringList& texts);
  void resizeEvent(QResizeEvent* event) override;

 private:
  void KeepWholeRows();

  int rowHeight_ = 16;
};

}  // namespace belvane::ui
