/*
 * Draws an event's symbol either through the icon set or, for two Bluetooth activities, as a
 * stroked vector rune. paintEventSymbol asks drawsBluetoothRune which route to take and
 * drawsSwitchedOffRune which variant to use, then strokes the path that bluetoothGlyphPath scales
 * from fixed grid points.
 */
#include "app/ui/kit/EventSymbol.h"

#include <QPainter>

namespace kestrune {

bool drawsBluetoothRune(const Event& event) {
    if (!event.systemActivity) {
        return false;
    }
    const SystemActivity::Kind kind = event.systemActivity->kind;
    return kind == SystemActivity::Kind::bluetoothChanged ||
           kind == SystemActivity::Kind::bluetoothPowerChanged;
}

bool drawsSwitchedOffRune(const Event& event) {
    return event.systemActivity &&
           event.systemActivity->kind == SystemActivity::Kind::bluetoothPowerChanged &&
           event.systemActivity->bluetoothPoweredOn == false;
}

const std::vector<std::vector<QPointF>>& bluetoothGlyphPolylines(bool isOff) {
    // Upper-left end, through the centre to the lower-right point, the bottom tip, up the spine,
    // the upper-right point and back through the centre to the lower-left end.
    static const std::vector<std::vector<QPointF>> on{
        {{7, 7}, {17, 17}, {12, 22}, {12, 2}, {17, 7}, {7, 17}}};
    // Without the upper-left arm; the spine stops short of the top and a bar crosses it all.
    static const std::vector<std::vector<QPointF>> off{{{17, 17}, {12, 22}, {12, 12}, {7, 17}},
                                                       {{2, 2}, {22, 22}},
                                                       {{14.5, 9.5}, {17, 7}, {12, 2}, {12, 6.5}}};
    return isOff ? off : on;
}

QPainterPath bluetoothGlyphPath(const QRectF& rect, bool isOff) {
    const auto at = [&](const QPointF& grid) {
        return QPointF(rect.left() + grid.x() * rect.width() / 24,
                       rect.top() + grid.y() * rect.height() / 24);
    };
    QPainterPath path;
    // Each polyline starts with its own moveTo, so no line joins one to the next. front() needs
    // every polyline to hold at least one point.
    for (const auto& polyline : bluetoothGlyphPolylines(isOff)) {
        path.moveTo(at(polyline.front()));
        for (std::size_t i = 1; i < polyline.size(); ++i) {
            path.lineTo(at(polyline[i]));
        }
    }
    return path;
}

void paintEventSymbol(QPainter& painter, const QRectF& rect, const Event& event,
                      const QColor& colour, qreal size, const Icons& icons) {
    if (!drawsBluetoothRune(event)) {
        icons.paint(painter, rect, event.symbol, colour, size);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 grid units wide (24 / 12). The points span 2 to 22, so with round caps and
    // joins the stroke covers 1 to 23 and stays inside the square.
    QPen pen(colour, size / 12);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Centres the square whatever the shape of rect: a 32 × 32 rect at (0, 0) with size 16 gives a
    // square from (8, 8) to (24, 24).
    const QRectF square(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    painter.drawPath(bluetoothGlyphPath(square, drawsSwitchedOffRune(event)));
    painter.restore();
}

} // namespace kestrune
