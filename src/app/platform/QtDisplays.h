#pragma once

#include "app/platform/Displays.h"

class QScreen;

namespace kestrune {

// Displays as the Qt platform integration sees them (QScreen): the screen's name is its
// connector, its geometry is in device-independent pixels.
class QtDisplays final : public Displays {
    Q_OBJECT

public:
    // Needs the QGuiApplication.
    explicit QtDisplays(QObject* parent = nullptr);

    std::vector<ScreenReading> screens() const override;

    // The reading of one screen.
    static ScreenReading reading(const QScreen& screen);

private:
    void watch(QScreen* screen);
};

} // namespace kestrune
