#include "ui/DriveComboBox.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>

#include "io/IoError.h"
#include "ui/DriveIcons.h"
#include "ui/TagText.h"
#include "ui/WindowTexts.h"

namespace belvane::ui {
namespace {

QString DetailsOf(const Volume& volume) {
  return (ReadableText(volume.Device) + u' ' + ReadableText(volume.Type)).trimmed();
}

bool SameDrive(const Volume& a, const Volume& b) {
  return a.MountPoint == b.MountPoint && a.Device == b.Device && a.Type == b.Type;
}

// On standard error, as a box would stop the window for something it can do without.
void SayNotFollowed(const Error& error) {
  std::fputs(QString::fromUtf8(texts::kMountsNotFollowed).arg(QString::fromUtf8(error.what())).toLocal8Bit(),
             stderr);
}

}  // namespace

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FollowMounts();
  connect(this, &QComboBox::currentIndexChanged, this, &DriveComboBox::Chosen);
}

DriveComboBox::~DriveComboBox() = default;

// Without the table the box still offers the root, which every folder can be reached from.
void DriveComboBox::FollowMounts() {
  try {
    watch_ = std::make_unique<MountWatch>();
    watch_->Changed = [this] { ReadMounts(); };
    Update(BrowsableVolumes(watch_->Table()));
  } catch (const Error& error) {
    watch_.reset();
    SayNotFollowed(error);
    Update(BrowsableVolumes({}));
  }
}

// A table that can no longer be read leaves the drives as they were listed.
void DriveComboBox::ReadMounts() {
  std::optional<std::string> gone;
  try {
    gone = Update(BrowsableVolumes(watch_->Table()));
  } catch (const Error& error) {
    watch_->Stop();
    SayNotFollowed(error);
  }
  if (gone && ShownDriveGone) ShownDriveGone(*gone);
}

void DriveComboBox::SetVolumes(std::vector<Volume> volumes) {
  watch_.reset();
  Update(std::move(volumes));
}

std::optional<std::string> DriveComboBox::Update(std::vector<Volume> volumes) {
  const QSignalBlocker quiet(this);
  const int shownRow = currentIndex();
  const std::string shownBefore =
      shownRow >= 0 ? volumes_[static_cast<std::size_t>(shownRow)].MountPoint : "";
  for (std::size_t row = 0; row < volumes.size(); ++row) {
    const Volume& wanted = volumes[row];
    const auto listed = std::find_if(volumes_.begin() + static_cast<std::ptrdiff_t>(row), volumes_.end(),
                                     [&](const Volume& v) { return v.MountPoint == wanted.MountPoint; });
    if (listed == volumes_.end()) {
      InsertRow(row, wanted);
      continue;
    }
    // The rows before it are drives that went, or that come later now.
    for (auto before = listed - volumes_.begin() - static_cast<std::ptrdiff_t>(row); before > 0; --before)
      RemoveRow(row);
    if (!SameDrive(volumes_[row], wanted)) {
      volumes_[row] = wanted;
      ShowDrive(row);
    }
  }
  while (volumes_.size() > volumes.size()) RemoveRow(volumes.size());
  std::erase_if(currentDirectories_, [&](const auto& entry) { return RowOf(entry.first) < 0; });
  SelectShownDrive(shownBefore);
  if (shownBefore.empty() || RowOf(shownBefore) >= 0) return std::nullopt;
  return shownBefore;
}

void DriveComboBox::InsertRow(std::size_t row, const Volume& volume) {
  volumes_.insert(volumes_.begin() + static_cast<std::ptrdiff_t>(row), volume);
  insertItem(static_cast<int>(row), QString());
  ShowDrive(row);
}

void DriveComboBox::ShowDrive(std::size_t row) {
  const Volume& volume = volumes_[row];
  const int item = static_cast<int>(row);
  setItemIcon(item, DriveIcon(KindOf(volume)));
  setItemText(item, ReadableText(volume.MountPoint));
  setItemData(item, DetailsOf(volume), Qt::ToolTipRole);
}

void DriveComboBox::RemoveRow(std::size_t row) {
  removeItem(static_cast<int>(row));
  volumes_.erase(volumes_.begin() + static_cast<std::ptrdiff_t>(row));
}

int DriveComboBox::RowOf(const std::string& mountPoint) const {
  for (std::size_t row = 0; row < volumes_.size(); ++row)
    if (volumes_[row].MountPoint == mountPoint) return static_cast<int>(row);
  return -1;
}

// The drive shown stays chosen while it is mounted; once it has gone, the box shows the drive
// that now holds the folder on show, which is what a look at that folder would reach.
void DriveComboBox::SelectShownDrive(const std::string& shownBefore) {
  int row = shownBefore.empty() ? -1 : RowOf(shownBefore);
  if (row < 0 && !shownDirectory_.empty()) row = RowOf(MountPointOf(volumes_, shownDirectory_));
  setCurrentIndex(row);
}

void DriveComboBox::ShowDirectory(const std::string& directory) {
  shownDirectory_ = directory;
  const std::string mountPoint = MountPointOf(volumes_, directory);
  currentDirectories_[mountPoint] = directory;
  const int row = RowOf(mountPoint);
  if (row < 0) return;
  const QSignalBlocker quiet(this);
  setCurrentIndex(row);
}

std::string DriveComboBox::CurrentDirectoryOf(int row) const {
  if (row < 0 || row >= static_cast<int>(volumes_.size())) return {};
  const std::string& mountPoint = volumes_[static_cast<std::size_t>(row)].MountPoint;
  const auto found = currentDirectories_.find(mountPoint);
  return found != currentDirectories_.end() ? found->second : mountPoint;
}

void DriveComboBox::Chosen(int row) {
  if (row >= 0 && DriveChosen) DriveChosen(CurrentDirectoryOf(row));
}

}  // namespace belvane::ui
