#include "app/ui/kit/PaintBands.h"

#include <QPainter>

#include <algorithm>

namespace kestrune {

namespace {

// The rows of device pixels a band covers: short of 96 spans with an antialiased shape's corners.
constexpr int bandRows = 64;

} // namespace

void paintInBands(QPainter& painter, const QRect& rect, const std::function<void()>& paint) {
    // Scaled, a line's stroke cut at a band's edge rounds its ends otherwise.
    if (painter.deviceTransform().type() > QTransform::TxTranslate || rect.height() <= bandRows) {
        paint();
        return;
    }
    for (int top = rect.top(); top <= rect.bottom(); top += bandRows) {
        painter.save();
        painter.setClipRect(
            QRect(rect.left(), top, rect.width(), std::min(bandRows, rect.bottom() + 1 - top)),
            Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

} // namespace kestrune
