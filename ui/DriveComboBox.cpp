#include "ui/DriveComboBox.h"

#include <QSignalBlocker>

#include "ui/DriveIcons.h"
#include "ui/TagText.h"

namespace belvane::ui {

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  SetVolumes(BrowsableVolumes());
  connect(this, &QComboBox::currentIndexChanged, this, &DriveComboBox::Chosen);
}

void DriveComboBox::SetVolumes(std::vector<Volume> volumes) {
  const QSignalBlocker quiet(this);
  volumes_ = std::move(volumes);
  clear();
  for (const Volume& volume : volumes_) {
    addItem(DriveIcon(KindOf(volume)), ReadableText(volume.MountPoint));
    const QString details = ReadableText(volume.Device) + u' ' + ReadableText(volume.Type);
    setItemData(count() - 1, details.trimmed(), Qt::ToolTipRole);
  }
  setCurrentIndex(-1);
}

void DriveComboBox::ShowDirectory(const std::string& directory) {
  const std::string mountPoint = MountPointOf(volumes_, directory);
  currentDirectories_[mountPoint] = directory;
  for (std::size_t row = 0; row < volumes_.size(); ++row) {
    if (volumes_[row].MountPoint != mountPoint) continue;
    const QSignalBlocker quiet(this);
    setCurrentIndex(static_cast<int>(row));
    return;
  }
}

std::string DriveComboBox::CurrentDirectoryOf(int row) const {
  if (row < 0 || row >= static_cast<int>(volumes_.size())) return {};
  const std::string& mountPoint = volumes_[row].MountPoint;
  const auto found = currentDirectories_.find(mountPoint);
  return found != currentDirectories_.end() ? found->second : mountPoint;
}

void DriveComboBox::Chosen(int row) {
  if (row >= 0 && DriveChosen) DriveChosen(CurrentDirectoryOf(row));
}

}  // namespace belvane::ui
