#pragma once
// The mounted volumes a person would browse: the drives of the drive selector.
#include <string>
#include <vector>

namespace belvane::ui {

enum class VolumeKind { Fixed, Removable, Optical, Network };

struct Volume {
  std::string MountPoint;
  std::string Device;
  std::string Type;
};

// The lines of /proc/self/mountinfo, octal escapes (\040 for a space) decoded.
std::vector<Volume> ParseMountInfo(const std::string& text);
// Leaves out pseudo file systems (proc, sysfs, cgroup and the like) and the system's own
// mounts under /proc, /sys, /dev and /run, but keeps removable media under /run/media.
bool IsBrowsable(const Volume& volume);
VolumeKind KindOf(const Volume& volume);

// The browsable volumes of a mount table laid out as /proc/self/mountinfo, sorted by mount
// point, "/" always among them: an empty table gives "/" alone.
std::vector<Volume> BrowsableVolumes(const std::string& mountInfo);
// The mount point among `volumes` that holds `path`: the longest that is a prefix of it.
std::string MountPointOf(const std::vector<Volume>& volumes, const std::string& path);

}  // namespace belvane::ui
