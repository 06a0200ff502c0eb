/*
 * Centres a frame by halving the spare space: 1000 wide around 600 leaves 200 left.
 */
#include "ui/Placement.h"

#include <algorithm>

namespace belvane::ui {

QPoint CentredFramePosition(const QRect& screen, const QSize& frame) {
  return {screen.left() + std::max(0, (screen.width() - frame.width()) / 2),
          screen.top() + std::max(0, (screen.height() - frame.height()) / 2)};
}

}  // namespace belvane::ui
