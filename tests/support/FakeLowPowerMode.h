#pragma once

#include "app/platform/LowPowerMode.h"

namespace kestrune {

// Low Power Mode that a test switches (or makes unknown); each real change is announced at once.
class FakeLowPowerMode final : public LowPowerMode {
public:
    std::optional<bool> enabled() const override { return enabled_; }

    void set(std::optional<bool> enabled) {
        if (enabled != enabled_) {
            enabled_ = enabled;
            emit changed();
        }
    }
    int observers() const { return receivers(SIGNAL(changed())); }

private:
    std::optional<bool> enabled_ = false;
};

} // namespace kestrune
