/*
 * Converts a list of screens into an inventory map in one pass, with no state kept between calls.
 * Each named screen becomes one entry whose display part pairs the given logical size with a pixel
 * size computed by the helper, and whose built-in mark comes from the connector's prefix.
 */
#include "core/activity/ScreenReading.h"

#include <array>
#include <cmath>
#include <string_view>

namespace kestrune {

namespace {

constexpr std::array<std::string_view, 3> panelConnectors = {"eDP", "LVDS", "DSI"};

// A prefix match, because connector names carry a number after the type: "eDP-1" matches "eDP",
// "HDMI-A-1" matches none.
bool isBuiltIn(std::string_view connector) {
    for (std::string_view panel : panelConnectors) {
        if (connector.starts_with(panel)) {
            return true;
        }
    }
    return false;
}

// Halves round away from zero: 1707 at ratio 1.5 is 2560.5 and gives 2561.
std::int64_t pixels(std::int64_t size, double ratio) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(size) * ratio));
}

} // namespace

EnvironmentHistory::Inventory displayInventory(const std::vector<ScreenReading>& screens) {
    EnvironmentHistory::Inventory displays;
    for (const ScreenReading& screen : screens) {
        if (screen.name.empty()) {
            continue;
        }
        EnvironmentActivity entry =
            EnvironmentActivity::make(screen.model.empty() ? screen.name : screen.model);
        DisplayContext display;
        display.pixelWidth = pixels(screen.width, screen.devicePixelRatio);
        display.pixelHeight = pixels(screen.height, screen.devicePixelRatio);
        display.logicalWidth = screen.width;
        display.logicalHeight = screen.height;
        display.scale = screen.devicePixelRatio;
        if (screen.refreshRate > 0) {
            display.refreshRate = screen.refreshRate;
        }
        display.builtIn = isBuiltIn(screen.name);
        entry.display = display;
        // Two screens with the same connector name share one key, so the later one replaces the
        // earlier.
        displays[screen.name] = std::move(entry);
    }
    return displays;
}

} // namespace kestrune
