/*
 * Shows a folder's files and runs Inspect when the choice among them changes. Names and rows live
 * in the model, while focus and selection live in the view's selection model, and the two can
 * differ. Mouse and keyboard end in UserActed, which may inspect twice; SetDirectory, ClickName
 * and SelectNames record the current row themselves and inspect once. Code that moves the focus
 * for the program needs to keep rowAtLastChange_ in step, or the next click is taken for a change
 * of row.
 */
#include "ui/FileListBox.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace belvane::ui {
namespace {

// What a key press can change, compared before and after it.
struct ListState {
  int current;
  QItemSelection selected;
  bool operator==(const ListState&) const = default;
};

ListState StateOf(const FileListBox& list) { return {list.currentRow(), list.selectionModel()->selection()}; }

// Whether the row's text is wider than the room the list's delegate leaves it in its row.
bool IsCut(const QListView& view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(view.viewport());
  option.rect = view.visualRect(index);
  option.font = view.font();
  option.fontMetrics = view.fontMetrics();
  option.features = QStyleOptionViewItem::HasDisplay;
  option.text = index.data(Qt::DisplayRole).toString();
  const QWidget* viewport = view.viewport();
  const QRect room = viewport->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, viewport);
  // The style keeps a margin inside that room on either side.
  const int margin = viewport->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, viewport) + 1;
  // With 100 pixels of room and a margin of 3, a text wider than 94 is cut.
  return option.fontMetrics.horizontalAdvance(option.text) > room.width() - 2 * margin;
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : RowView<QListView>(parent) {
  model_ = new FileListModel(this);
  setModel(model_);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  RowHeightChanged();
}

void FileListBox::RowHeightChanged() { model_->SetRowShape(RowHeight(), kRowAlignment); }

void FileListBox::SetDirectory(const std::string& directory, NameBlock files) {
  directory_ = directory;
  model_->SetNames(std::move(files));
  rowAtLastChange_ = currentRow();
  RunInspect();
}

int FileListBox::currentRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Replaces the selection with this one row and does not run Inspect; ClickName does both.
void FileListBox::setCurrentRow(int row) {
  selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
}

std::string FileListBox::NameAt(int row) const {
  return row >= 0 && row < count() ? std::string(model_->NameAt(row)) : std::string();
}

// The focused row can be unselected, as after a Ctrl+click that takes it out of the selection;
// then there is no name to give.
std::optional<std::string> FileListBox::FocusedSelectedName() const {
  const QModelIndex focused = currentIndex();
  if (!focused.isValid() || !selectionModel()->isSelected(focused)) return std::nullopt;
  return NameAt(focused.row());
}

std::vector<int> FileListBox::SelectedRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  // Ranges come in the order they were selected, and a range deselected within another
  // splits it.
  std::sort(rows.begin(), rows.end());
  // unique drops only neighbours that are equal, so it relies on the sort above.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

std::vector<std::string> FileListBox::SelectedNames() const {
  std::vector<std::string> names;
  for (const int row : SelectedRows()) names.push_back(NameAt(row));
  return names;
}

int FileListBox::SelectedCount() const { return static_cast<int>(SelectedRows().size()); }

bool FileListBox::ClickName(const std::string& name) {
  const std::optional<int> row = model_->RowOf(name);
  if (!row) return false;
  setCurrentRow(*row);
  scrollTo(model_->index(*row));
  rowAtLastChange_ = *row;
  RunInspect();
  return true;
}

// Names not in the list are passed over; when none is found, the selection stays and the result is
// false. The focus goes to the first name found in the order given: for names at rows 2 and 0,
// rows 0 and 2 are selected and row 2 has the focus.
bool FileListBox::SelectNames(const std::vector<std::string>& names) {
  std::optional<int> first;
  QItemSelection selection;
  for (const std::string& name : names) {
    const std::optional<int> row = model_->RowOf(name);
    if (!row) continue;
    if (!first) first = row;
    selection.select(model_->index(*row), model_->index(*row));
  }
  if (!first) return false;
  // NoUpdate moves the focus alone, so the selection changes once, in the next step.
  selectionModel()->setCurrentIndex(model_->index(*first), QItemSelectionModel::NoUpdate);
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  scrollTo(model_->index(*first));
  rowAtLastChange_ = *first;
  RunInspect();
  return true;
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event) {
  RowView::mouseReleaseEvent(event);
  // Runs on each release, so a click on the row already chosen inspects it again.
  UserActed();
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
  // Shift+F10 and the Menu key open the menu where the focused entry stands.
  if ((event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) ||
      event->key() == Qt::Key_Menu) {
    // The empty position is not used: for the keyboard reason contextMenuEvent works out the place
    // from the focused row.
    QContextMenuEvent asked(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    contextMenuEvent(&asked);
    return;
  }
  const ListState before = StateOf(*this);
  RowView::keyPressEvent(event);
  // Keys that leave both focus and selection alone do not inspect.
  if (StateOf(*this) != before) UserActed();
}

// Names alike up to where the list cuts them ("Artist - Album - 01 ...", "- 02 ...") are told
// apart by their tooltip; a name shown whole needs none.
bool FileListBox::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return RowView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  if (index.isValid() && IsCut(*this, index)) {
    QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                       visualRect(index));
  } else {
    QToolTip::hideText();
    event->ignore();
  }
  // Handled in either case, so the base class does not go on to show a tooltip of its own.
  return true;
}

void FileListBox::contextMenuEvent(QContextMenuEvent* event) {
  if (!MenuRequested) return;
  event->accept();
  if (event->reason() != QContextMenuEvent::Keyboard) return MenuRequested(event->globalPos());
  // From the keyboard the menu opens below the focused entry, not where the mouse happens to be.
  const QRect focused = visualRect(currentIndex());
  // Without a focused entry the rectangle is not valid, and the menu opens at the list's top left
  // corner.
  MenuRequested(viewport()->mapToGlobal(focused.isValid() ? focused.bottomLeft() : QPoint(0, 0)));
}

// Inspects once for the act itself and, when the focus has moved to another row, a second time if
// the first run succeeded. Going from row 3 to row 5 gives two runs, and a further click on row 5
// gives one. The new row is recorded even after a failure, so the next act on it counts as no
// change.
void FileListBox::UserActed() {
  const bool succeeded = RunInspect();
  if (currentRow() == rowAtLastChange_) return;
  rowAtLastChange_ = currentRow();
  if (succeeded) RunInspect();
}

// With no Inspect set, the run counts as a success.
bool FileListBox::RunInspect() { return Inspect ? Inspect() : true; }

}  // namespace belvane::ui
