#pragma once

#include "app/platform/Displays.h"

namespace kestrune {

// Displays that a test sets and announces itself.
class FakeDisplays final : public Displays {
public:
    std::vector<ScreenReading> screens() const override { return screens_; }

    void setScreens(std::vector<ScreenReading> screens) { screens_ = std::move(screens); }
    void post() { emit changed(); }
    int observers() const { return receivers(SIGNAL(changed())); }

private:
    std::vector<ScreenReading> screens_;
};

} // namespace kestrune
