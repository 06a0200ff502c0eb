/*
 * Answers the view row by row from one block of names, with the height and alignment last given to
 * SetRowShape shared by all rows.
 */
#include "ui/FileListModel.h"

#include <QSize>

#include "ui/TagText.h"

namespace belvane::ui {

void FileListModel::SetNames(NameBlock names) {
  // The reset makes the view drop its selection and current row, so a caller that wants them back
  // must find the rows again by name.
  beginResetModel();
  names_ = std::move(names);
  endResetModel();
}

std::string_view FileListModel::NameAt(int row) const { return names_[static_cast<std::size_t>(row)]; }

std::optional<int> FileListModel::RowOf(std::string_view name) const {
  const std::optional<std::size_t> found = names_.Find(name);
  if (!found) return std::nullopt;
  return static_cast<int>(*found);
}

void FileListModel::SetRowShape(int height, Qt::Alignment alignment) {
  if (height == rowHeight_ && alignment == alignment_) return;
  rowHeight_ = height;
  alignment_ = alignment;
  // An empty model has no valid index to report; rows set later read the new shape through data().
  if (Count() > 0) emit dataChanged(index(0), index(Count() - 1), {Qt::SizeHintRole, Qt::TextAlignmentRole});
}

int FileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return ReadableText(std::string(NameAt(index.row())));
    case Qt::SizeHintRole:
      return QSize(0, rowHeight_);
    case Qt::TextAlignmentRole:
      return static_cast<int>(alignment_);
    default:
      return {};
  }
}

}  // namespace belvane::ui
