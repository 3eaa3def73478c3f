#pragma once

#include <QImage>
#include <QPainterPath>

#include <functional>

class QPainter;
class QWidget;

namespace kestrune {

// Draws `draw` into a transparent layer the size of `widget`, then puts the layer down with one
// opacity, so overlapping parts fade together instead of showing through each other.
// `brightness` (−1…1) is added to every colour channel of the layer first. At full opacity and no
// change of brightness, the layer would change nothing: `draw` paints in place.
void paintLayer(QPainter& painter, const QWidget& widget, qreal opacity, qreal brightness,
                const std::function<void(QPainter&)>& draw);

// Adds `amount` (−1…1) to the red, green and blue of every pixel, keeping alpha.
void adjustBrightness(QImage& image, qreal amount);

// A rounded rectangle, and the same shape inset by half a line so a border of that width lies
// inside it.
QPainterPath roundedRect(const QRectF& rect, qreal radius);
QPainterPath borderInside(const QRectF& rect, qreal radius, qreal lineWidth);

} // namespace kestrune
