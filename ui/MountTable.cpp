/*
 * Turns the text of a mount table into the volumes a person may choose from, and finds the one a
 * path lies on. BrowsableVolumes runs the whole path: it parses the lines, drops what IsBrowsable
 * refuses, lets later mounts replace earlier ones, and sorts the rest. The filter, the kind and
 * the path lookup all rest on IsUnder. Everything works on strings alone, so no mounted volume is
 * touched.
 */
#include "ui/MountTable.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <sstream>
#include <string_view>

namespace belvane::ui {
namespace {

constexpr std::array<std::string_view, 24> kPseudoTypes{
    "proc",       "sysfs",   "cgroup",    "cgroup2",    "devpts",          "devtmpfs",
    "mqueue",     "debugfs", "tracefs",   "securityfs", "pstore",          "bpf",
    "configfs",   "fusectl", "hugetlbfs", "autofs",     "binfmt_misc",     "efivarfs",
    "rpc_pipefs", "nsfs",    "selinuxfs", "ramfs",      "fuse.gvfsd-fuse", "fuse.portal"};

constexpr std::array<std::string_view, 4> kSystemTrees{"/proc", "/sys", "/dev", "/run"};

// A prefix counts only where a path component ends: "/media/usb" is under "/media", "/mediaserver"
// is not. "/" needs its own case, as the character after it already belongs to a name.
bool IsUnder(const std::string& path, std::string_view tree) {
  return path.compare(0, tree.size(), tree) == 0 &&
         (path.size() == tree.size() || path[tree.size()] == '/' || tree == "/");
}

std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                       std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                                   [](char c) { return c >= '0' && c <= '7'; });
    if (octal) {
      // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal digits
      // after it is kept as it stands.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

std::vector<Volume> ParseMountInfo(const std::string& text) {
  std::vector<Volume> volumes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    // ID, parent, device, root, mount point, options, optional fields up to "-", then the
    // type and the source.
    if (words.size() < 7) continue;
    // The optional fields vary in number, so type and source are counted from the "-". A line
    // without one gives a distance of 0 below and is skipped.
    const auto separator = std::find(words.begin() + 6, words.end(), "-");
    if (words.end() - separator < 3) continue;
    volumes.push_back({Unescape(words[4]), Unescape(separator[2]), Unescape(separator[1])});
  }
  return volumes;
}

bool IsBrowsable(const Volume& volume) {
  if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), volume.Type) != kPseudoTypes.end()) return false;
  // This must come before the system trees, where "/run" would take removable media out as well.
  if (IsUnder(volume.MountPoint, "/run/media")) return true;
  return std::none_of(kSystemTrees.begin(), kSystemTrees.end(),
                      [&](std::string_view tree) { return IsUnder(volume.MountPoint, tree); });
}

VolumeKind KindOf(const Volume& volume) {
  static constexpr std::array<std::string_view, 3> kOptical{"iso9660", "udf", "cd9660"};
  static constexpr std::array<std::string_view, 9> kNetwork{"nfs",        "nfs4",  "cifs",  "smb3", "smbfs",
                                                            "fuse.sshfs", "sshfs", "davfs", "9p"};
  const auto has = [&](const auto& list) {
    return std::find(list.begin(), list.end(), volume.Type) != list.end();
  };
  // The type decides before the mount point does: an iso9660 disc at /media/cdrom is Optical, not
  // Removable.
  if (has(kOptical)) return VolumeKind::Optical;
  if (has(kNetwork)) return VolumeKind::Network;
  if (IsUnder(volume.MountPoint, "/media") || IsUnder(volume.MountPoint, "/run/media"))
    return VolumeKind::Removable;
  return VolumeKind::Fixed;
}

std::vector<Volume> BrowsableVolumes(const std::string& mountInfo) {
  std::vector<Volume> volumes;
  for (const Volume& volume : ParseMountInfo(mountInfo)) {
    if (!IsBrowsable(volume)) continue;
    // A later mount over the same point hides the earlier one.
    std::erase_if(volumes, [&](const Volume& v) { return v.MountPoint == volume.MountPoint; });
    volumes.push_back(volume);
  }
  // A "/" added here has no type, so KindOf calls it Fixed.
  if (std::none_of(volumes.begin(), volumes.end(), [](const Volume& v) { return v.MountPoint == "/"; }))
    volumes.push_back({"/", "", ""});
  std::sort(volumes.begin(), volumes.end(),
            [](const Volume& a, const Volume& b) { return a.MountPoint < b.MountPoint; });
  return volumes;
}

std::string MountPointOf(const std::vector<Volume>& volumes, const std::string& path) {
  // A path under none of the volumes gets "/", even when the list lacks it.
  std::string best = "/";
  for (const Volume& volume : volumes)
    if (IsUnder(path, volume.MountPoint) && volume.MountPoint.size() > best.size()) best = volume.MountPoint;
  return best;
}

}  // namespace belvane::ui
