#pragma once
// The drive selector: mounted volumes with an icon of their kind, kept in step with the
// kernel's mount table as drives come and go. Each drive remembers the last directory visited
// on it in this run.
#include <QComboBox>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/MountTable.h"
#include "ui/MountWatch.h"

namespace belvane::ui {

class DriveComboBox : public QComboBox {
 public:
  explicit DriveComboBox(QWidget* parent = nullptr);
  ~DriveComboBox() override;

  // The drives from now on are `volumes`, no longer the kernel's (tests give their own).
  void SetVolumes(std::vector<Volume> volumes);
  const std::vector<Volume>& Volumes() const { return volumes_; }

  // Selects the drive holding `directory` and makes it that drive's current directory,
  // without counting as a choice.
  void ShowDirectory(const std::string& directory);
  std::string CurrentDirectoryOf(int row) const;

  // A person chose another drive: receives its current directory.
  std::function<void(const std::string& directory)> DriveChosen;
  // The drive shown was unmounted: receives its mount point. The box shows the drive that now
  // holds the folder on show; the lists are the owner's to move.
  std::function<void(const std::string& mountPoint)> ShownDriveGone;

 private:
  void FollowMounts();
  void ReadMounts();
  // Makes the rows `volumes`, changing only those that differ; the drive shown stays chosen
  // while it is mounted, and none of this counts as a choice. The mount point of the drive
  // shown when it is among those gone.
  std::optional<std::string> Update(std::vector<Volume> volumes);
  void InsertRow(std::size_t row, const Volume& volume);
  void RemoveRow(std::size_t row);
  // The row's picture, text and details, from its volume.
  void ShowDrive(std::size_t row);
  int RowOf(const std::string& mountPoint) const;
  void SelectShownDrive(const std::string& shownBefore);
  void Chosen(int row);

  std::vector<Volume> volumes_;
  std::map<std::string, std::string> currentDirectories_;
  // The folder the lists show, as last given to ShowDirectory.
  std::string shownDirectory_;
  std::unique_ptr<MountWatch> watch_;
};

}  // namespace belvane::ui
