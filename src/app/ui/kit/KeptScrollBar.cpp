#include "app/ui/kit/KeptScrollBar.h"

#include "app/ui/kit/PaintBands.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <cmath>

namespace kestrune {

namespace {

// The groove's colour Fusion takes: the scrolled area's base colour for an area's own bar.
QColor grooveBase(const QStyleOptionSlider& bar, const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget) && widget->parentWidget() &&
        qobject_cast<const QAbstractScrollArea*>(widget->parentWidget()->parentWidget())) {
        return widget->parentWidget()->parentWidget()->palette().color(QPalette::Base);
    }
    return bar.palette.color(QPalette::Base);
}

QString lookKey(const QStyleOptionSlider& bar, const QWidget* widget, const QRect& handle,
                qreal ratio) {
    return QStringLiteral("kestrune-bar-%1-%2-%3-%4-%5-%6-%7-%8-%9")
        .arg(bar.rect.width())
        .arg(bar.rect.height())
        .arg(ratio)
        .arg(static_cast<int>(bar.state))
        .arg(QString::number(static_cast<int>(bar.subControls)) + '.' +
             QString::number(static_cast<int>(bar.activeSubControls)) + '.' +
             QString::number(static_cast<int>(bar.orientation)) + '.' +
             QString::number(static_cast<int>(bar.direction)) + '.' +
             QString::number(bar.upsideDown))
        .arg(QString::number(bar.palette.cacheKey()) + '.' +
             QString::number(QApplication::palette().cacheKey()))
        .arg(grooveBase(bar, widget).rgba())
        .arg(QString::number(handle.x() - bar.rect.x()) + '.' +
             QString::number(handle.y() - bar.rect.y()) + '.' + QString::number(handle.width()) +
             '.' + QString::number(handle.height()))
        .arg(QString::number(bar.minimum < bar.maximum) + '.' +
             QString::number(bar.sliderPosition == bar.minimum) + '.' +
             QString::number(bar.sliderPosition == bar.maximum));
}

// A picture drawn at the painter's scale lands on whole device pixels only under a whole scale
// and a whole move; any other transform would resample it.
bool keepsPixels(const QTransform& device) {
    const auto whole = [](qreal value) { return value == std::round(value); };
    return device.type() <= QTransform::TxScale && device.m11() == device.m22() &&
           device.m11() >= 1 && whole(device.m11()) && whole(device.dx()) && whole(device.dy());
}

} // namespace

void paintKeptScrollBar(QPainter& painter, const QStyleOptionSlider& bar, const QWidget* widget,
                        const QRect& handle, const std::function<void(QPainter&)>& paint) {
    const QTransform& device = painter.deviceTransform();
    if (!keepsPixels(device) || bar.rect.isEmpty()) {
        paintInBands(painter, bar.rect, [&] { paint(painter); });
        return;
    }
    const qreal ratio = device.m11();
    const QString key = lookKey(bar, widget, handle, ratio);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        QImage image(bar.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter drawn(&image);
        drawn.translate(-bar.rect.topLeft());
        paintInBands(drawn, bar.rect, [&] { paint(drawn); });
        drawn.end();
        picture = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, picture);
    }
    // In bands too: drawn under a clip of more than one rectangle, a picture is blended span by
    // span, and as many spans as a tall bar has rows are split across the painting threads.
    paintInBands(painter, bar.rect, [&] { painter.drawPixmap(bar.rect.topLeft(), picture); });
}

} // namespace kestrune
