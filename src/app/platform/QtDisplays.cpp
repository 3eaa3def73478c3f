/*
 * Gathers Qt's separate screen signals into the one changed() signal and reads the screens afresh
 * whenever screens() is called. No reading is kept here, so listeners call screens() again after a
 * change.
 */
#include "app/platform/QtDisplays.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrune {

QtDisplays::QtDisplays(QObject* parent) : Displays(parent) {
    // A screen added later needs its own connections, or changes to its geometry or resolution
    // would go unannounced. A removed one needs no counterpart, since Qt drops a destroyed
    // object's connections.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Displays::changed);
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
}

void QtDisplays::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &Displays::changed);
    connect(screen, &QScreen::refreshRateChanged, this, &Displays::changed);
    // A new scale comes with new dots per inch.
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &Displays::changed);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &Displays::changed);
}

std::vector<ScreenReading> QtDisplays::screens() const {
    std::vector<ScreenReading> readings;
    for (const QScreen* screen : QGuiApplication::screens()) {
        readings.push_back(reading(*screen));
    }
    return readings;
}

ScreenReading QtDisplays::reading(const QScreen& screen) {
    const QRect geometry = screen.geometry();
    // Width and height are not multiplied by the ratio: a screen 2560 device pixels wide at ratio
    // 2 reads as 1280.
    return {screen.name().toStdString(),
            screen.model().trimmed().toStdString(),
            geometry.width(),
            geometry.height(),
            screen.devicePixelRatio(),
            screen.refreshRate()};
}

} // namespace kestrune
