#include "app/ui/kit/EventSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrune {

bool drawsBluetoothRune(const Event& event) {
    if (!event.systemActivity) {
        return false;
    }
    const SystemActivity::Kind kind = event.systemActivity->kind;
    return kind == SystemActivity::Kind::bluetoothChanged ||
           kind == SystemActivity::Kind::bluetoothPowerChanged;
}

namespace {

// The rune in a unit square: the stem, and the two arrow heads crossing it.
QPainterPath bluetoothRune(const QRectF& square) {
    const auto at = [&](qreal x, qreal y) {
        return QPointF(square.left() + x * square.width(), square.top() + y * square.height());
    };
    QPainterPath path(at(0.28, 0.30));
    path.lineTo(at(0.72, 0.70));
    path.lineTo(at(0.50, 0.90));
    path.lineTo(at(0.50, 0.10));
    path.lineTo(at(0.72, 0.30));
    path.lineTo(at(0.28, 0.70));
    return path;
}

} // namespace

void paintEventSymbol(QPainter& painter, const QRectF& rect, const Event& event,
                      const QColor& colour, qreal size, const Icons& icons) {
    if (!drawsBluetoothRune(event)) {
        icons.paint(painter, rect, event.symbol, colour, size);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, size / 12);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF square(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    painter.drawPath(bluetoothRune(square));
    painter.restore();
}

} // namespace kestrune
