/*
 * Keeps one directory's file names as rows and runs Inspect when the list is refilled or a person
 * changes the focus or selection. Names are handed out from the bytes stored with each row, not
 * from the displayed text. Mouse releases and effective key presses meet in UserActed, which uses
 * rowAtLastChange_ to decide whether a second run is due.
 */
#include "ui/FileListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/TagText.h"

namespace belvane::ui {
namespace {

constexpr int kNameRole = Qt::UserRole;

// Focus and selection together, compared before and after a key press to tell whether the key did
// anything.
struct ListState {
  int current;
  QList<QListWidgetItem*> selected;
  bool operator==(const ListState&) const = default;
};

ListState StateOf(const QListWidget& list) { return {list.currentRow(), list.selectedItems()}; }

}  // namespace

FileListBox::FileListBox(QWidget* parent) : RowListBox(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void FileListBox::SetDirectory(const std::string& directory, const std::vector<std::string>& files) {
  directory_ = directory;
  setUpdatesEnabled(false);
  clear();
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(files.size()));
  for (const std::string& name : files) texts.append(ReadableText(name));
  AddRows(texts);
  for (int row = 0; row < count(); ++row) {
    // The list was cleared first, so row numbers and indexes into `files` agree.
    const std::string& name = files[static_cast<std::size_t>(row)];
    item(row)->setData(kNameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
  }
  setUpdatesEnabled(true);
  // Recorded here so that a first click on this row does not count as a move of the focus.
  rowAtLastChange_ = currentRow();
  RunInspect();
}

std::string FileListBox::NameAt(int row) const {
  const QListWidgetItem* entry = item(row);
  return entry ? entry->data(kNameRole).toByteArray().toStdString() : std::string();
}

std::optional<std::string> FileListBox::FocusedSelectedName() const {
  const QListWidgetItem* focused = currentItem();
  // In extended selection a Ctrl+click can leave the focus on the very entry it deselected.
  if (!focused || !focused->isSelected()) return std::nullopt;
  return NameAt(currentRow());
}

std::vector<std::string> FileListBox::SelectedNames() const {
  std::vector<std::string> names;
  for (int row = 0; row < count(); ++row)
    if (item(row)->isSelected()) names.push_back(NameAt(row));
  return names;
}

bool FileListBox::ClickName(const std::string& name) {
  for (int row = 0; row < count(); ++row) {
    if (NameAt(row) != name) continue;
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(row));
    rowAtLastChange_ = row;
    RunInspect();
    return true;
  }
  return false;
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event) {
  RowListBox::mouseReleaseEvent(event);
  UserActed();
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
  const ListState before = StateOf(*this);
  RowListBox::keyPressEvent(event);
  if (StateOf(*this) != before) UserActed();
}

void FileListBox::UserActed() {
  const bool succeeded = RunInspect();
  // With row 2 recorded, a click on row 5 inspects twice and another click there once. The new row
  // is recorded even if the first run failed.
  if (currentRow() == rowAtLastChange_) return;
  rowAtLastChange_ = currentRow();
  if (succeeded) RunInspect();
}

// Without a handler the inspection counts as successful.
bool FileListBox::RunInspect() { return Inspect ? Inspect() : true; }

}  // namespace belvane::ui
