#pragma once
// The drive selector: mounted volumes with an icon of their kind. Each drive remembers the
// last directory visited on it in this run.
#include <QComboBox>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/MountTable.h"

namespace belvane::ui {

class DriveComboBox : public QComboBox {
 public:
  explicit DriveComboBox(QWidget* parent = nullptr);

  // Re-reads the mount table; `volumes` replaces it (tests give their own).
  void SetVolumes(std::vector<Volume> volumes);
  const std::vector<Volume>& Volumes() const { return volumes_; }

  // Selects the drive holding `directory` and makes it that drive's current directory,
  // without counting as a choice.
  void ShowDirectory(const std::string& directory);
  std::string CurrentDirectoryOf(int row) const;

  // A person chose another drive: receives its current directory.
  std::function<void(const std::string& directory)> DriveChosen;

 private:
  void Chosen(int row);

  std::vector<Volume> volumes_;
  std::map<std::string, std::string> currentDirectories_;
};

}  // namespace belvane::ui
