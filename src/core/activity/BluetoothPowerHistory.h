#pragma once

#include "core/activity/SystemActivity.h"

#include <optional>

namespace kestrune {

// Turns readings of the Bluetooth radio's power into bluetoothPowerChanged records, with no settle
// delay. A reading is true (powered on), false (off) or absent (the radio state tells neither);
// an absent reading breaks the chain, so the next present one is a new starting point.
class BluetoothPowerHistory {
public:
    void reset() { previous_.reset(); }

    // A record dated `time` when both this reading and the previous one are present and differ.
    std::optional<SystemActivity> receive(std::optional<bool> poweredOn, Date time);

private:
    std::optional<bool> previous_;
};

} // namespace kestrune
