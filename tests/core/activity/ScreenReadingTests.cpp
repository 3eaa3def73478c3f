/*
 * Screen readings are turned into a map keyed by connector name, and one test checks the derived
 * pixel size, device name, refresh rate and built-in flag of the entries.
 */
#include "core/activity/ScreenReading.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(DisplayInventory, MapsScreensByConnector) {
    const std::vector<ScreenReading> screens = {
        {"eDP-1", "", 1440, 900, 2.0, 60.0},   {"HDMI-A-1", "DELL U2720Q", 2560, 1440, 1.5, 59.95},
        {"", "Nameless", 800, 600, 1.0, 60.0}, {"DP-2", "", 1920, 1080, 1.0, 0.0},
        {"LVDS1", "", 1366, 768, 1.25, -1.0},  {"DSI-1", "", 1080, 1920, 1.0, 60.0},
    };
    const auto displays = displayInventory(screens);
    // Six readings leave five entries, because the one with an empty connector has no usable key.
    ASSERT_EQ(displays.size(), 5U);
    EXPECT_FALSE(displays.contains(""));

    const EnvironmentActivity& panel = displays.at("eDP-1");
    EXPECT_EQ(panel.deviceName, "eDP-1");
    EXPECT_EQ(panel.display, (DisplayContext{2880, 1800, 1440, 900, 2.0, 60.0, true}));

    const EnvironmentActivity& monitor = displays.at("HDMI-A-1");
    EXPECT_EQ(monitor.deviceName, "DELL U2720Q");
    EXPECT_EQ(monitor.display, (DisplayContext{3840, 2160, 2560, 1440, 1.5, 59.95, false}));
    EXPECT_FALSE(monitor.path);
    EXPECT_FALSE(monitor.volume);

    EXPECT_EQ(displays.at("DP-2").display->refreshRate, std::nullopt);
    // Pixels are the logical size times the scale, rounded: 1366 × 1.25 = 1707.5 becomes 1708. A
    // refresh rate of zero or below is stored as unknown.
    EXPECT_EQ(displays.at("LVDS1").display,
              (DisplayContext{1708, 960, 1366, 768, 1.25, std::nullopt, true}));
    EXPECT_TRUE(displays.at("DSI-1").display->builtIn);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
