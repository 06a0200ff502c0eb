#pragma once
// The file list: the "*.vqf" files of one directory by name alone, alphabetical, with
// extended selection. Each row keeps the directory's bytes for its name. A name cut at the
// list's edge shows whole in its tooltip.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/FileListModel.h"
#include "ui/RowListBox.h"

namespace belvane::ui {

class FileListBox : public RowView<QListView> {
 public:
  explicit FileListBox(QWidget* parent = nullptr);

  // Shows `files` (already sorted) of `directory` in one go; a fresh reading counts as a
  // change, so Inspect runs once.
  void SetDirectory(const std::string& directory, NameBlock files);
  const std::string& Directory() const { return directory_; }

  int count() const { return model_->Count(); }
  int currentRow() const;
  // Makes `row` the focused entry and the one selected, as the keyboard would, without
  // inspecting.
  void setCurrentRow(int row);
  std::string NameAt(int row) const;
  // The focused entry, provided it is also selected.
  std::optional<std::string> FocusedSelectedName() const;
  // Selected names in list order.
  std::vector<std::string> SelectedNames() const;
  int SelectedCount() const;
  // Makes `name` the one focused and selected entry and inspects it, as a click on it does.
  // False when it is not listed.
  bool ClickName(const std::string& name);
  // Selects those of `names` that are listed, the first of them focused and inspected; false
  // when none is listed.
  bool SelectNames(const std::vector<std::string>& names);

  // Runs the inspection; false when it ended in an error (already shown).
  std::function<bool()> Inspect;
  // A right click, the Menu key or Shift+F10 asked for the list's menu, to show at `global`.
  std::function<void(const QPoint& global)> MenuRequested;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void RowHeightChanged() override;

 private:
  // A click or keyboard move: inspect, and once more when the focused entry moved since the
  // last change, unless the first run failed (one error per event).
  void UserActed();
  bool RunInspect();
  std::vector<int> SelectedRows() const;

  FileListModel* model_;
  std::string directory_;
  int rowAtLastChange_ = -1;
};

}  // namespace belvane::ui
