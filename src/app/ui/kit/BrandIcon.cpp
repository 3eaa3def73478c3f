#include "app/ui/kit/BrandIcon.h"

#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Theme.h"

#include <QPainter>

namespace kestrune {

const QImage* brandArtwork() {
    static const QImage artwork(QStringLiteral(":/KestruneIcon.png"));
    return artwork.isNull() ? nullptr : &artwork;
}

void paintBrandIcon(QPainter& painter, const QRectF& box, const QImage* artwork,
                    const QColor& accent, const Icons& icons) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(roundedRect(box, 0.14 * box.width()));
    if (artwork) {
        QSizeF fitted = artwork->size().toSizeF();
        fitted.scale(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(box.center());
        painter.drawImage(target, *artwork);
    } else {
        icons.paint(painter, box, "clock.arrow.circlepath", accent, box.height());
    }
    painter.restore();
}

BrandIcon::BrandIcon(int size, QWidget* parent, const Icons& icons)
    : QWidget(parent), icons_(icons) {
    setFixedSize(size, size);
}

void BrandIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBrandIcon(painter, QRectF(rect()), brandArtwork(), Theme::accent.resolve(*this), icons_);
}

} // namespace kestrune
