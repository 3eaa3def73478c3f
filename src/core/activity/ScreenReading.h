#pragma once

#include "core/activity/EnvironmentHistory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// One screen as the desktop describes it.
struct ScreenReading {
    // The connector's name ("eDP-1", "HDMI-A-1"); empty when the desktop gives none.
    std::string name;
    // The monitor's model, when it tells.
    std::string model;
    // Size in device-independent pixels.
    std::int64_t width = 0;
    std::int64_t height = 0;
    double devicePixelRatio = 1;
    // Hertz; 0 or less when unknown.
    double refreshRate = 0;
};

// The display inventory: screens keyed by connector name (a screen without one is left out),
// named by their model, else by the connector. Pixels are the size times the device pixel ratio,
// rounded; points the size; the scale the ratio; the refresh rate only above 0; built in for the
// laptop panel connectors (eDP, LVDS, DSI).
EnvironmentHistory::Inventory displayInventory(const std::vector<ScreenReading>& screens);

} // namespace kestrune
