#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace kestrune {

// Paints `draw`'s shape over `rect` from nine pieces of one small rendering of it: its four
// corners copied, its edges and middle stretched from the rendering's middle row and column.
// For shapes whose edges are straight and whose middle is one colour farther than `corner`
// logical pixels from every side, such as a rounded card with a border: the raster engine fills
// an antialiased shape many times slower than it copies one (and splits a large fill across its
// own threads, which the main thread then waits for), and a list paints many.
//
// `rect` may start and end inside device pixels: the rendering lies on the pixels as the shape
// does, so the pieces hold what the shape drawn whole holds. `draw` paints the shape filling the
// box it is given, on a painter that antialiases. Qt's pixmap cache keeps the rendering under
// `key` (which must name everything `draw` paints, colours included), the device's pixel ratio
// and where inside its pixels the shape lies. Paints `draw` directly when `rect` is too small
// for the pieces, or the painter's transform is more than an even scale and a move.
void paintSliced(QPainter& painter, const QRectF& rect, qreal corner, const QString& key,
                 const std::function<void(QPainter&, const QRectF& box)>& draw);

// The key part that names a colour exactly, for paintSliced's keys.
QString colourKey(const QColor& colour);

} // namespace kestrune
