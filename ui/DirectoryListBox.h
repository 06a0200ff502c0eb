#pragma once
// The directory list: one row per level of the current path from the root down, the
// current directory highlighted, then its subdirectories sorted. Double-click or Enter
// opens the chosen row.

#include <functional>
#include <string>
#include <vector>

#include "io/FileSystem.h"
#include "ui/FolderListing.h"
#include "ui/RowListBox.h"

namespace belvane::ui {

class DirectoryListBox : public RowListBox {
 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  const std::string& Directory() const { return directory_; }
  // Moves to `path`; raises the I/O error when it cannot be entered, keeping what is shown,
  // and NoAnswer when its file system has not answered within the time limit. The directory
  // already shown reads nothing.
  void Open(const std::string& path);
  // Moves to the folder shown as if it were another: read afresh, and passed on as a move.
  void Refresh();
  // What Open reads through; it must outlive every Open, also one that found no answer.
  void SetFileSystem(FileSystem& fileSystem) { fileSystem_ = &fileSystem; }
  // The next Open that reaches `earlier`'s folder takes its reading instead of reading it.
  void TakeEarlierListing(EarlierListing earlier) { earlier_ = std::move(earlier); }

  // A person opened a row; the owner calls Open and shows any error.
  std::function<void(const std::string& path)> OpenRequested;
  // After every move: the new directory and its "*.vqf" files.
  std::function<void(const std::string& directory, NameBlock files)> Moved;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void MoveTo(const std::string& path, const std::string& shown);
  void Fill(const std::vector<std::string>& subdirectories);
  void AddRow(const QString& text, const std::string& path, int level, bool open);
  void RequestOpen(QListWidgetItem* item);

  FileSystem* fileSystem_ = &RealFileSystem();
  std::string directory_;
  int currentRow_ = -1;
  EarlierListing earlier_;
};

}  // namespace belvane::ui
