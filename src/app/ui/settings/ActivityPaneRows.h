#pragma once

#include <optional>
#include <string>

namespace kestrune {

// Which status rows the activity-history panes show, decided without widgets. A row is present
// when it holds its text.

// Shown while the switch is on, unless the monitor is simply observing.
std::optional<std::string> batteryStatusRow(bool enabled, const std::string& status);

struct ConnectionPaneRows {
    std::optional<std::string> wifiStatus;
    // The Wi-Fi network-names rows.
    bool wifiNames = false;
    std::optional<std::string> bluetoothStatus;

    friend bool operator==(const ConnectionPaneRows&, const ConnectionPaneRows&) = default;
};

// The Wi-Fi status shows only when it says Wi-Fi is unavailable (in any letter case); the
// Bluetooth status only when it is not simply observing.
ConnectionPaneRows connectionPaneRows(bool networkEnabled, const std::string& wifiStatus,
                                      bool bluetoothEnabled, const std::string& bluetoothStatus);

} // namespace kestrune
