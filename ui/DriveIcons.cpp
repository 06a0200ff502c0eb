/*
 * Looks a drive's kind up in a fixed table and tries the theme's names in order before the
 * built-in picture.
 */
#include "ui/DriveIcons.h"

#include <array>

namespace belvane::ui {
namespace {

struct DrivePicture {
  VolumeKind kind;
  // The theme's names for it, the first it has is taken.
  std::array<const char*, 2> themeNames;
  const char* own;
};

// A null name fills the second place where a kind has one theme name; DriveIcon skips it.
constexpr std::array<DrivePicture, 4> kPictures{{
    {VolumeKind::Fixed, {"drive-harddisk", nullptr}, ":/icons/drives/fixed.svg"},
    {VolumeKind::Removable, {"drive-removable-media", nullptr}, ":/icons/drives/removable.svg"},
    {VolumeKind::Optical, {"drive-optical", "media-optical"}, ":/icons/drives/optical.svg"},
    {VolumeKind::Network, {"network-server", "folder-remote"}, ":/icons/drives/network.svg"},
}};

}  // namespace

QIcon DriveIcon(VolumeKind kind) {
  for (const DrivePicture& picture : kPictures) {
    if (picture.kind != kind) continue;
    for (const char* name : picture.themeNames)
      if (name && QIcon::hasThemeIcon(QString::fromLatin1(name)))
        return QIcon::fromTheme(QString::fromLatin1(name));
    return QIcon(QString::fromLatin1(picture.own));
  }
  // A kind without an entry in the table gets a null icon.
  return {};
}

}  // namespace belvane::ui
