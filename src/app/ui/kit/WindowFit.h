#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace kestrune {

// Where a window goes on its screen. Window managers place a window's frame, not its content, in
// the screen's available area (the desktop's panels aside): a window sized to the whole area
// has its bottom under the screen's edge by the height of its title bar.

// The frame of a window manager that has not reported one yet: a title bar and thin borders, as
// large as those of the common desktops.
inline constexpr QMargins assumedFrameMargins{6, 38, 6, 6};

// The largest content size a window of `wanted` size may open at: `wanted`, bounded by the
// `available` area less the frame's margins, never below zero.
QSize fittedWindowSize(QSize wanted, QSize available, QMargins frame);

// The frame's top-left corner that keeps a frame of `frame` size inside `available`, as near to
// `position` as it can be (at `available`'s top-left when the frame is larger).
QPoint fittedFramePosition(QPoint position, QSize frame, const QRect& available);

// The margins of `window`'s frame: the window manager's once it has reported them, else
// assumedFrameMargins; none for a frameless window.
QMargins frameMarginsOf(const QWidget& window);

// The content size `window` may have on its screen: the screen's available area less the frame.
QSize windowRoom(const QWidget& window);

// Sizes `window` (a top-level window not shown yet) to `wanted`, fitted to windowRoom() and no
// smaller than its minimum size; once the window manager reports its frame, a frame larger than
// assumed shrinks the window again and moves it back inside the screen's available area. Only
// the first size is fitted: later the person's own sizes stay.
void fitNewWindow(QWidget& window, QSize wanted);

} // namespace kestrune
