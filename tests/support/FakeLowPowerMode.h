#pragma once

#include "app/platform/LowPowerMode.h"

namespace kestrune {

// Low Power Mode that a test switches; each real change is announced at once.
class FakeLowPowerMode final : public LowPowerMode {
public:
    bool enabled() const override { return enabled_; }

    void set(bool enabled) {
        if (enabled != enabled_) {
            enabled_ = enabled;
            emit changed();
        }
    }
    int observers() const { return receivers(SIGNAL(changed())); }

private:
    bool enabled_ = false;
};

} // namespace kestrune
