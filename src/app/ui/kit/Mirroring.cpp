/*
 * Adapts hand-painted parts to right-to-left layouts by mirroring a rectangle, choosing an arrow
 * or flipping a painter's coordinates.
 */
#include "app/ui/kit/Mirroring.h"

#include <QPainter>

namespace kestrune {

QRectF visualRectF(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& rect) {
    if (direction != Qt::RightToLeft) {
        return rect;
    }
    // The gaps swap sides: in bounds from 0 to 100, a rect from 10 to 30 gets left 0 + (100 - 30)
    // = 70.
    const qreal left = bounds.left() + (bounds.right() - rect.right());
    return QRectF(left, rect.top(), rect.width(), rect.height());
}

Qt::ArrowType disclosureArrow(bool expanded, Qt::LayoutDirection direction) {
    if (expanded) {
        return Qt::DownArrow;
    }
    return direction == Qt::RightToLeft ? Qt::LeftArrow : Qt::RightArrow;
}

void mirrorSymbolIn(QPainter& painter, Qt::LayoutDirection direction, const QRectF& rect) {
    if (direction != Qt::RightToLeft) {
        return;
    }
    const qreal middle = rect.center().x();
    // Points pass through these in reverse order: with the middle at 20, x = 15 becomes -5, then
    // 5, then 25.
    painter.translate(middle, 0);
    painter.scale(-1, 1);
    painter.translate(-middle, 0);
}

} // namespace kestrune
