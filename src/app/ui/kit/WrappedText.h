#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace kestrune {

// Draws up to `lines` lines of `text` in the painter's font from the top of `rect`, wrapped at
// words; the last line is elided.
void drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text, int lines);

} // namespace kestrune
