#include "app/ui/kit/SlicedShape.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

void paintDirectly(QPainter& painter, const QRectF& rect,
                   const std::function<void(QPainter&, const QRectF&)>& draw) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, rect);
    painter.restore();
}

// Where the shape lies on the device's pixels along one axis: the whole pixel it starts in, its
// start's fraction inside it, and its length's fraction past whole pixels.
struct Axis {
    qreal start;
    qreal length;
    int first() const { return static_cast<int>(std::floor(start)); }
    qreal offset() const { return start - std::floor(start); }
    qreal fraction() const { return length - std::floor(length); }
    // Pixels the shape touches.
    int pixels() const { return static_cast<int>(std::ceil(start + length)) - first(); }
};

// The shape drawn as it lies on the device's pixels but 2 × corner + 1 pixels long (plus its
// fractions) on each axis: its corners, and one middle row and column. Against the shape drawn
// whole, everything past the middle is moved by whole pixels, so it holds the same pixels.
QPixmap renderedPieces(int corner, qreal ratio, const Axis& x, const Axis& y, const QString& key,
                       const std::function<void(QPainter&, const QRectF&)>& draw) {
    const QString cacheKey = key + QStringLiteral("@%1/%2/%3,%4,%5,%6")
                                       .arg(ratio, 0, 'g', 17)
                                       .arg(corner)
                                       .arg(x.offset(), 0, 'g', 17)
                                       .arg(y.offset(), 0, 'g', 17)
                                       .arg(x.fraction(), 0, 'g', 17)
                                       .arg(y.fraction(), 0, 'g', 17);
    QPixmap pieces;
    if (QPixmapCache::find(cacheKey, &pieces)) {
        return pieces;
    }
    const QRectF box(x.offset(), y.offset(), 2 * corner + 1 + x.fraction(),
                     2 * corner + 1 + y.fraction());
    QImage image(static_cast<int>(std::ceil(box.right())), static_cast<int>(std::ceil(box.bottom())),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, QRectF(box.topLeft() / ratio, box.size() / ratio));
    }
    image.setDevicePixelRatio(1);
    pieces = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(cacheKey, pieces);
    return pieces;
}

} // namespace

void paintSliced(QPainter& painter, const QRectF& rect, qreal corner, const QString& key,
                 const std::function<void(QPainter&, const QRectF& box)>& draw) {
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    const QRectF target = device.mapRect(rect);
    const Axis x{target.x(), target.width()};
    const Axis y{target.y(), target.height()};
    // The corners reach this far into the pixels, from wherever inside its first pixel the shape
    // starts.
    const int c = static_cast<int>(std::ceil(corner * ratio + std::max(x.offset(), y.offset())));
    const bool scaledEvenly = device.type() <= QTransform::TxScale && ratio > 0 &&
                              device.m22() == ratio && corner >= 0;
    if (!scaledEvenly || std::floor(x.length) < 2 * c + 1 || std::floor(y.length) < 2 * c + 1) {
        paintDirectly(painter, rect, draw);
        return;
    }
    const QPixmap pieces = renderedPieces(c, ratio, x, y, key, draw);

    painter.save();
    // One unit a device pixel, from the device pixel the shape starts in.
    painter.setWorldTransform(QTransform::fromTranslate(x.first(), y.first()) *
                              device.inverted() * painter.worldTransform());
    // Nearest-pixel stretching keeps the pieces' pixels exact, and takes the raster engine's
    // direct image paths rather than its span filler.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The pieces past the middle: as many pixels as the rendering holds after it.
    const int rightWidth = pieces.width() - (c + 1);
    const int bottomHeight = pieces.height() - (c + 1);
    const int right = x.pixels() - rightWidth;
    const int bottom = y.pixels() - bottomHeight;
    const int across = right - c;
    const int down = bottom - c;
    const auto piece = [&](int left, int top, int w, int h, int sourceX, int sourceY, int sourceW,
                           int sourceH) {
        painter.drawPixmap(QRect(left, top, w, h), pieces, QRect(sourceX, sourceY, sourceW, sourceH));
    };
    piece(0, 0, c, c, 0, 0, c, c);
    piece(right, 0, rightWidth, c, c + 1, 0, rightWidth, c);
    piece(0, bottom, c, bottomHeight, 0, c + 1, c, bottomHeight);
    piece(right, bottom, rightWidth, bottomHeight, c + 1, c + 1, rightWidth, bottomHeight);
    piece(c, 0, across, c, c, 0, 1, c);
    piece(c, bottom, across, bottomHeight, c, c + 1, 1, bottomHeight);
    piece(0, c, c, down, 0, c, c, 1);
    piece(right, c, rightWidth, down, c + 1, c, rightWidth, 1);
    piece(c, c, across, down, c, c, 1, 1);
    painter.restore();
}

QString colourKey(const QColor& colour) {
    return QString::number(colour.rgba64(), 16);
}

} // namespace kestrune
