#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

namespace kestrune {

// Sizes in the views are logical pixels. QFont::setPixelSize takes whole pixels only, so
// fractional sizes (16.5) go through points at the screen's logical resolution.
inline void setFontPixelSize(QFont& font, qreal pixels) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dotsPerInch = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(pixels * 72.0 / dotsPerInch);
}

} // namespace kestrune
