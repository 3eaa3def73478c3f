#pragma once

#include "core/activity/SystemActivity.h"

#include <optional>

namespace kestrune {

// Turns Low Power Mode readings into lowPowerModeChanged records, with no settle delay. The first
// reading after construction or reset() is only a starting point.
class LowPowerModeHistory {
public:
    void reset() { previous_.reset(); }

    // A record dated `time` when the state differs from the previous reading, else nothing.
    std::optional<SystemActivity> receive(bool enabled, Date time);

private:
    std::optional<bool> previous_;
};

} // namespace kestrune
