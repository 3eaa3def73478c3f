#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace kestrune {

// The first and last columns of `widget` drawn in something other than its background, within
// `area` (the whole widget when empty); {width, -1} when nothing is drawn there.
inline std::pair<int, int> inkedColumns(QWidget& widget, QRect area = {}) {
    QImage image(widget.size(), QImage::Format_RGB32);
    const QColor background(Qt::white);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    area = area.isEmpty() ? image.rect() : area.intersected(image.rect());
    int first = image.width();
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixelColor(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
                break;
            }
        }
    }
    return {first, last};
}

} // namespace kestrune
