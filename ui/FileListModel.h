#pragma once
// The file list's rows: the names of one folder, held once, one after another in one block,
// in the order the list shows them. A row's text is made only when the list asks for it, so a
// folder of a million files costs the bytes of its names and an offset each.
#include <QAbstractListModel>

#include "order/NameBlock.h"

#include <optional>
#include <string_view>

namespace belvane::ui {

// A QObject without signals or slots of its own, so it needs no Q_OBJECT and the build no moc.
class FileListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // `names` in the order they are to show; the list starts again with them.
  void SetNames(NameBlock names);
  int Count() const { return static_cast<int>(names_.size()); }
  // The directory's bytes of the name in `row`, which must be one of the model's rows.
  std::string_view NameAt(int row) const;
  std::optional<int> RowOf(std::string_view name) const;
  // The height every row asks for, and where its text stands in it.
  void SetRowShape(int height, Qt::Alignment alignment);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  NameBlock names_;
  int rowHeight_ = 0;
  Qt::Alignment alignment_;
};

}  // namespace belvane::ui
