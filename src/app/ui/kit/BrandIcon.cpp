/*
 * Renders the application's SVG artwork at the sizes asked for and paints it, or a symbol in its
 * place when it cannot be read. The functions that load the drawing call startBrandResource before
 * opening it, then pass it to rendered, whose null image means failure. brandArtwork keeps one
 * image for the process, while each BrandIcon keeps its own at the size it shows.
 */
#include "app/ui/kit/BrandIcon.h"

#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

// At global scope, as the resource's initialiser must be named.
static void startBrandResource() {
    Q_INIT_RESOURCE(brand);
}

namespace kestrune {

namespace {

const QString artworkFile = QStringLiteral(":/KestruneIcon.svg");

// Null when the drawing is missing or unreadable.
QImage rendered(QSvgRenderer& drawing, int side) {
    if (!drawing.isValid()) {
        return {};
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the drawing need not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing.render(&painter, QRectF(0, 0, side, side));
    return image;
}

} // namespace

const QImage* brandArtwork() {
    static const QImage artwork = [] {
        startBrandResource();
        QSvgRenderer drawing(artworkFile);
        return rendered(drawing, artworkSide);
    }();
    return artwork.isNull() ? nullptr : &artwork;
}

QImage brandArtworkAt(int side) {
    startBrandResource();
    QSvgRenderer drawing(artworkFile);
    return rendered(drawing, side);
}

QIcon brandWindowIcon() {
    startBrandResource();
    // Read once for every size.
    QSvgRenderer drawing(artworkFile);
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage image = rendered(drawing, side);
        // Sizes that could not be rendered are left out, so a failed drawing ends in an empty
        // icon.
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

QIcon applicationIcon() {
    const QString name = QGuiApplication::desktopFileName();
    // The fallback is an argument, so it is rendered even when the theme has the icon.
    return name.isEmpty() ? brandWindowIcon() : QIcon::fromTheme(name, brandWindowIcon());
}

void paintBrandIcon(QPainter& painter, const QRectF& box, const QImage* artwork,
                    const QColor& accent, const Icons& icons) {
    // The clip and the hints set below must not leak into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(roundedRect(box, 0.14 * box.width()));
    if (artwork) {
        // A square artwork in a 40 × 20 box is scaled to 20 × 20 and centred, leaving 10 px free
        // at each side.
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
    // Drawn at the size shown: rendering the large artwork costs many times more, and the
    // window's first paint waited for it.
    const int side = static_cast<int>(std::ceil(std::max(width(), height()) * devicePixelRatioF()));
    // The side counts device pixels, rounded up: 25 px at a ratio of 1.5 gives 38. It is stored
    // even when rendering fails, so an unreadable drawing is not parsed again at each paint of the
    // same size.
    if (artworkSide_ != side) {
        artwork_ = brandArtworkAt(side);
        artworkSide_ = side;
    }
    QPainter painter(this);
    paintBrandIcon(painter, QRectF(rect()), artwork_.isNull() ? nullptr : &artwork_,
                   Theme::accent.resolve(*this), icons_);
}

} // namespace kestrune
