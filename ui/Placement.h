#pragma once
// Where the window goes when it first opens.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace belvane::ui {

// The top-left corner of a frame of `frame` size centred on `screen`, but never above or left
// of the screen's own top-left corner: a window larger than the screen keeps its title bar on
// it.
QPoint CentredFramePosition(const QRect& screen, const QSize& frame);

}  // namespace belvane::ui
