/*
 * Builds the chart's image in one pass from a LineInput alone: the grid goes down first, then the
 * path through the points that shown() selects as the half-open span first to last. Both functions
 * place things with pixelOf over the same plot area, so grid and line agree. No widget is touched,
 * which lets StorageChartCanvas run paintLine on the background pool.
 */
#include "app/ui/storage/StorageChartLine.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace kestrune::StorageChart {

void paintGrid(QPainter& painter, const LineInput& input) {
    const Area area{input.plot.left(), input.plot.top(), input.plot.width(), input.plot.height()};
    painter.setPen(QPen(QColor::fromRgba64(input.grid), 1));
    for (const std::int64_t mark : sizeMarks(input.scale)) {
        const double y = pixelOf({input.scale.start, mark}, input.scale, area).y;
        painter.drawLine(QPointF(input.plot.left(), y), QPointF(input.plot.right(), y));
    }
}

QImage paintLine(const LineInput& input) {
    // A 360 by 180 widget at ratio 1.5 gets 540 by 270 pixels; with the ratio set on the image,
    // the drawing below stays in widget coordinates.
    QImage image((QSizeF(input.size) * input.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(input.ratio);
    image.fill(Qt::transparent);
    if (!input.points || image.isNull()) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(painter, input);
    const std::vector<Point>& points = *input.points;
    const Area area{input.plot.left(), input.plot.top(), input.plot.width(), input.plot.height()};
    const auto [first, last] = shown(points, input.scale);
    if (first == last) {
        painter.end();
        return image;
    }
    QPainterPath path;
    // With first at 5 the path starts at point 4, so the line enters from the plot's edge.
    const std::size_t from = first > 0 ? first - 1 : first;
    for (std::size_t index = from; index < last; ++index) {
        const auto pixel = pixelOf(points[index], input.scale, area);
        if (index == from) {
            path.moveTo(pixel.x, pixel.y);
        } else {
            path.lineTo(pixel.x, pixel.y);
        }
    }
    const QColor colour = QColor::fromRgba64(input.colour);
    // The margin of 3 keeps strokes and the dot whole at the edges; putDownLine stretches with the
    // same margin.
    painter.setClipRect(input.plot.adjusted(-3, -3, 3, 3));
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    if (last - first == 1) {
        const auto pixel = pixelOf(points[first], input.scale, area);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(pixel.x, pixel.y), 3, 3);
    }
    painter.end();
    return image;
}

} // namespace kestrune::StorageChart
