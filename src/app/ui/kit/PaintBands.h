#pragma once

#include <QRect>

#include <functional>

class QPainter;

namespace kestrune {

// Calls `paint` once for each band of `rect`, clipped to it, each band short enough that no fill
// in it is split across Qt's painting threads: the raster engine splits a fill of 96 spans or
// more across them and waits, the main thread asleep meanwhile. A plain fill makes a span a row,
// an antialiased rounded shape a few more at its corners. What is painted is the same as in one
// call; `paint` is called once when the painter's transform is more than a move (on a screen
// that scales, a line's stroke cut at a band's edge would end another way).
void paintInBands(QPainter& painter, const QRect& rect, const std::function<void()>& paint);

} // namespace kestrune
