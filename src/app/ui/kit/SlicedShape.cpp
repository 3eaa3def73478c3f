#include "app/ui/kit/SlicedShape.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

namespace kestrune {
namespace {

bool isWhole(qreal value) {
    return value == std::round(value);
}

void paintDirectly(QPainter& painter, const QRect& rect,
                   const std::function<void(QPainter&, const QRectF&)>& draw) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(rect));
    painter.restore();
}

// The shape drawn in a square of 2 × corner + 1 device pixels: its corners, and one middle row
// and column.
QPixmap renderedPieces(int corner, qreal ratio, const QString& key,
                       const std::function<void(QPainter&, const QRectF&)>& draw) {
    const QString cacheKey = key + QStringLiteral("@%1/%2").arg(ratio, 0, 'g', 17).arg(corner);
    QPixmap pieces;
    if (QPixmapCache::find(cacheKey, &pieces)) {
        return pieces;
    }
    const int side = 2 * corner + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, QRectF(0, 0, side / ratio, side / ratio));
    }
    image.setDevicePixelRatio(1);
    pieces = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(cacheKey, pieces);
    return pieces;
}

} // namespace

void paintSliced(QPainter& painter, const QRect& rect, qreal corner, const QString& key,
                 const std::function<void(QPainter&, const QRectF& box)>& draw) {
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    const QRectF target = device.mapRect(QRectF(rect));
    const int c = static_cast<int>(std::ceil(corner * ratio));
    const bool onWholePixels = device.type() <= QTransform::TxScale && ratio > 0 &&
                               device.m22() == ratio && isWhole(target.x()) &&
                               isWhole(target.y()) && isWhole(target.width()) &&
                               isWhole(target.height());
    const int width = static_cast<int>(target.width());
    const int height = static_cast<int>(target.height());
    if (!onWholePixels || c < 0 || width < 2 * c + 1 || height < 2 * c + 1) {
        paintDirectly(painter, rect, draw);
        return;
    }
    const QPixmap pieces = renderedPieces(c, ratio, key, draw);

    painter.save();
    // One unit a device pixel, from the rect's corner.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio) *
                              QTransform::fromTranslate(rect.x(), rect.y()) *
                              painter.worldTransform());
    // Nearest-pixel stretching keeps the pieces' pixels exact, and takes the raster engine's
    // direct image paths rather than its span filler.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int right = width - c;
    const int bottom = height - c;
    const int across = width - 2 * c;
    const int down = height - 2 * c;
    const auto piece = [&](int x, int y, int w, int h, int sourceX, int sourceY, int sourceW,
                           int sourceH) {
        painter.drawPixmap(QRect(x, y, w, h), pieces, QRect(sourceX, sourceY, sourceW, sourceH));
    };
    piece(0, 0, c, c, 0, 0, c, c);
    piece(right, 0, c, c, c + 1, 0, c, c);
    piece(0, bottom, c, c, 0, c + 1, c, c);
    piece(right, bottom, c, c, c + 1, c + 1, c, c);
    piece(c, 0, across, c, c, 0, 1, c);
    piece(c, bottom, across, c, c, c + 1, 1, c);
    piece(0, c, c, down, 0, c, c, 1);
    piece(right, c, c, down, c + 1, c, c, 1);
    piece(c, c, across, down, c, c, 1, 1);
    painter.restore();
}

QString colourKey(const QColor& colour) {
    return QString::number(colour.rgba64(), 16);
}

} // namespace kestrune
