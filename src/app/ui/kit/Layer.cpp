#include "app/ui/kit/Layer.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kestrune {

void paintLayer(QPainter& painter, const QWidget& widget, qreal opacity, qreal brightness,
                const std::function<void(QPainter&)>& draw) {
    if (opacity == 1 && brightness == 0) {
        // Drawn whole and unchanged, the layer would composite to what drawing in place gives;
        // making it costs an image the widget's size at every paint.
        painter.save();
        painter.setLayoutDirection(widget.layoutDirection());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        draw(painter);
        painter.restore();
        return;
    }
    const qreal ratio = widget.devicePixelRatioF();
    QImage layer(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        // Texts align as in the widget itself, whose direction a painter on an image lacks.
        layerPainter.setLayoutDirection(widget.layoutDirection());
        layerPainter.setRenderHint(QPainter::Antialiasing);
        layerPainter.setRenderHint(QPainter::TextAntialiasing);
        draw(layerPainter);
    }
    if (brightness != 0) {
        adjustBrightness(layer, brightness);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

void adjustBrightness(QImage& image, qreal amount) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            // Premultiplied: the shift scales with the pixel's coverage.
            const int shift = static_cast<int>(std::lround(amount * alpha));
            const auto channel = [&](int value) { return std::clamp(value + shift, 0, alpha); };
            line[x] = qRgba(channel(qRed(line[x])), channel(qGreen(line[x])),
                            channel(qBlue(line[x])), alpha);
        }
    }
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath borderInside(const QRectF& rect, qreal radius, qreal lineWidth) {
    const qreal half = lineWidth / 2;
    return roundedRect(rect.adjusted(half, half, -half, -half), std::max<qreal>(radius - half, 0));
}

} // namespace kestrune
