#pragma once

#include "app/platform/Icons.h"

#include <QIcon>
#include <QImage>
#include <QWidget>

namespace kestrune {

// The application's artwork, the drawing ":/KestruneIcon.svg" rendered at `artworkSide` pixels,
// read the first time it is asked for and shared for the rest of the run; null when it is missing
// or unreadable. A failed read is not retried.
const QImage* brandArtwork();
inline constexpr int artworkSide = 256;

// The drawing rendered at `side` pixels; null when it is missing or unreadable.
QImage brandArtworkAt(int side);

// The artwork at the sizes desktops ask a window icon for (16 to 256 pixels), each rendered from
// the drawing; an empty icon without artwork.
QIcon brandWindowIcon();

// The icon the icon theme finds under the application's desktop file name, so that docks and task
// bars show the installed icon the application menu shows; the artwork where none is installed.
QIcon applicationIcon();

// Draws the artwork fitted into `box` keeping its proportions (or, without artwork, the
// "clock.arrow.circlepath" symbol in the accent colour), clipped to a rounded square of radius
// 0.14 × the side.
void paintBrandIcon(QPainter& painter, const QRectF& box, const QImage* artwork,
                    const QColor& accent, const Icons& icons);

// The artwork as a small rounded square of `size` pixels. Purely decorative: it has no
// accessible name.
class BrandIcon final : public QWidget {
    Q_OBJECT

public:
    explicit BrandIcon(int size, QWidget* parent = nullptr, const Icons& icons = standardIcons());

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Icons& icons_;
    // The artwork at the size shown, in pixels; null when it cannot be read.
    QImage artwork_;
    int artworkSide_ = 0;
};

} // namespace kestrune
