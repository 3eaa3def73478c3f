#include "app/ui/kit/Mirroring.h"

namespace kestrune {

QRectF visualRectF(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& rect) {
    if (direction != Qt::RightToLeft) {
        return rect;
    }
    const qreal left = bounds.left() + (bounds.right() - rect.right());
    return QRectF(left, rect.top(), rect.width(), rect.height());
}

Qt::ArrowType disclosureArrow(bool expanded, Qt::LayoutDirection direction) {
    if (expanded) {
        return Qt::DownArrow;
    }
    return direction == Qt::RightToLeft ? Qt::LeftArrow : Qt::RightArrow;
}

const char* onwardChevron(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? "chevron.left" : "chevron.right";
}

} // namespace kestrune
