/*
 * Paints a filled badge, its rim and then the symbol onto a transparent square; radius and inset
 * scale with the size, while the rim stays one pixel wide.
 */
#include "app/ui/kit/TrayIcon.h"

#include <QPainter>

namespace kestrune {

QImage trayIconImage(std::string_view symbol, int size, const Icons& icons) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trayBadge.resolve(ColorScheme::light));
    const QRectF box(0, 0, size, size);
    painter.drawRoundedRect(box, size * 0.22, size * 0.22);
    // A white rim sets the badge off a dark or mid-grey panel.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    // The pen straddles its path, so half a pixel of inset keeps the whole rim inside the image.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), size * 0.22, size * 0.22);
    const qreal inset = size * 0.18;
    // At size 50 the inset is 9, leaving 32 for the symbol.
    icons.paint(painter, box.adjusted(inset, inset, -inset, -inset), symbol, Qt::white,
                size - 2 * inset);
    return image;
}

} // namespace kestrune
