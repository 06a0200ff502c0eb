/*
 * Turns a path into rows and a click on a row back into a path. Open and Refresh both go through
 * MoveTo, which resolves and reads the folder under a time limit, then replaces the rows and hands
 * the files to Moved. A row opened by a person takes the other way: RequestOpen passes its path to
 * OpenRequested, and the rows change when the owner calls Open. Until a reading has come back
 * whole, directory_, currentRow_ and the rows stay as they were.
 */
#include "ui/DirectoryListBox.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <optional>
#include <utility>

#include "io/Paths.h"
#include "ui/DirectoryScan.h"
#include "ui/TagText.h"
#include "ui/TimeLimit.h"

namespace belvane::ui {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

// Indents each row by its depth, as a tree of the path would.
class LevelDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Half a line height per level: at level 3 and a height of 15 this is 45 / 2 = 22 pixels.
    // Dividing last rounds once, not once per level.
    option->rect.adjust(index.data(kLevelRole).toInt() * option->fontMetrics.height() / 2, 0, 0, 0);
  }
};

QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// "/a/b" gives "/", "/a", "/a/b".
std::vector<std::string> Levels(const std::string& path) {
  std::vector<std::string> levels{"/"};
  // The root is there from the start, so "/" adds nothing. The piece without a further slash is
  // the path itself, which ends the loop.
  for (std::size_t slash = path.find('/', 1); levels.back() != path; slash = path.find('/', slash + 1))
    levels.push_back(path.substr(0, slash == std::string::npos ? path.size() : slash));
  return levels;
}

// Where a move of the lists goes, and what they show there unless it is the folder shown.
struct FolderMove {
  std::string Directory;
  std::optional<FolderListing> Listing;
};

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : RowListBox(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new LevelDelegate(this));
  connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::RequestOpen);
}

void DirectoryListBox::Open(const std::string& path) { MoveTo(path, directory_); }

void DirectoryListBox::Refresh() {
  if (!directory_.empty()) MoveTo(directory_, std::string());
}

void DirectoryListBox::MoveTo(const std::string& path, const std::string& shown) {
  FileSystem& fileSystem = *fileSystem_;
  // Taken out before the reading starts, so an earlier listing serves one move at most, even when
  // that move fails or leads elsewhere.
  EarlierListing earlier = std::exchange(earlier_, EarlierListing{});
  // The path, the folder shown and the earlier listing are captured as copies, and nothing of the
  // widget is, as a reading without an answer may outlast this call.
  FolderMove move = WithinTimeLimit<FolderMove>(kAnswerLimit, [&fileSystem, path, shown, earlier] {
    FolderMove reached{CanonicalDirectory(path, fileSystem), std::nullopt};
    // Compared after resolving, so a link to the folder shown counts as that folder. Refresh
    // passes an empty name, which no resolved folder matches.
    if (reached.Directory == shown) return reached;
    if (earlier.Listing && earlier.Directory == reached.Directory)
      reached.Listing = std::move(*earlier.Listing);
    else
      reached.Listing = ReadListing(reached.Directory, fileSystem);
    return reached;
  });
  if (!move.Listing) return;
  directory_ = move.Directory;
  Fill(move.Listing->Subdirectories);
  if (Moved) Moved(directory_, std::move(move.Listing->Files));
}

void DirectoryListBox::Fill(const std::vector<std::string>& subdirectories) {
  setUpdatesEnabled(false);
  clear();
  const std::vector<std::string> levels = Levels(directory_);
  for (std::size_t level = 0; level < levels.size(); ++level)
    AddRow(ReadableText(BaseNameOf(levels[level])), levels[level], static_cast<int>(level), true);
  // The last level is the current folder: "/a/b" fills rows 0 to 2, so this is 2, and its
  // subfolders follow at level 3.
  const int current = count() - 1;
  currentRow_ = current;
  for (const std::string& name : subdirectories)
    AddRow(ReadableText(name), JoinPath(directory_, name), static_cast<int>(levels.size()), false);
  setCurrentRow(current);
  scrollToItem(item(current), QAbstractItemView::PositionAtTop);
  setUpdatesEnabled(true);
}

void DirectoryListBox::AddRow(const QString& text, const std::string& path, int level, bool open) {
  auto* row = new QListWidgetItem(
      style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon), text);
  // The path is kept as bytes, since the row's text is a readable form that may not lead back to
  // the name.
  row->setData(kPathRole, Bytes(path));
  row->setData(kLevelRole, level);
  ShapeRow(*row);
  addItem(row);
}

void DirectoryListBox::RequestOpen(QListWidgetItem* item) {
  if (!item || !OpenRequested) return;
  // Copied before the call: the owner's Open clears the list, which deletes `item`.
  const QByteArray path = item->data(kPathRole).toByteArray();
  OpenRequested(path.toStdString());
  // When the directory could not be entered the list still shows the old one: its row is
  // highlighted again.
  setCurrentRow(currentRow_);
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    RequestOpen(currentItem());
    return;
  }
  RowListBox::keyPressEvent(event);
}

}  // namespace belvane::ui
