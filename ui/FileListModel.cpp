#include "ui/FileListModel.h"

#include <QSize>

#include "ui/TagText.h"

namespace belvane::ui {

void FileListModel::SetNames(const std::vector<std::string>& names) {
  beginResetModel();
  std::size_t total = 0;
  for (const std::string& name : names) total += name.size();
  std::string bytes;
  bytes.reserve(total);
  std::vector<std::size_t> ends;
  ends.reserve(names.size());
  for (const std::string& name : names) {
    bytes += name;
    ends.push_back(bytes.size());
  }
  bytes_ = std::move(bytes);
  ends_ = std::move(ends);
  endResetModel();
}

std::string_view FileListModel::NameAt(int row) const {
  const auto index = static_cast<std::size_t>(row);
  const std::size_t start = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(bytes_).substr(start, ends_[index] - start);
}

std::optional<int> FileListModel::RowOf(std::string_view name) const {
  for (int row = 0; row < Count(); ++row)
    if (NameAt(row) == name) return row;
  return std::nullopt;
}

void FileListModel::SetRowShape(int height, Qt::Alignment alignment) {
  if (height == rowHeight_ && alignment == alignment_) return;
  rowHeight_ = height;
  alignment_ = alignment;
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
