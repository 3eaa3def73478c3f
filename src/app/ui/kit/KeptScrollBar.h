#pragma once

#include <QRect>

#include <functional>

class QPainter;
class QStyleOptionSlider;
class QWidget;

namespace kestrune {

// Paints a scroll bar from a picture kept for its look: its size, screen, state, palette, the
// colour of the area it scrolls and where its handle lies. A list that grows at a capture
// repaints its bar with it, and the bar's handle rarely moves then. `paint` draws the bar as the
// style does, in bands (PaintBands.h), once for each new look; under a transform that would
// resample the picture (a scale of one and a half) the bar is drawn directly.
void paintKeptScrollBar(QPainter& painter, const QStyleOptionSlider& bar, const QWidget* widget,
                        const QRect& handle, const std::function<void(QPainter&)>& paint);

} // namespace kestrune
