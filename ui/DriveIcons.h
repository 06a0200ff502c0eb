#pragma once
// The drive selector's pictures: the icon theme's own for each kind of drive, or where the
// theme has none, Belvane's own, drawn to stay clear at the few pixels a combo box gives them.
#include <QIcon>

#include "ui/MountTable.h"

namespace belvane::ui {

QIcon DriveIcon(VolumeKind kind);

}  // namespace belvane::ui
