#include "app/ui/settings/ActivityPaneRows.h"

#include "core/platform/Text.h"

namespace kestrune {

std::optional<std::string> batteryStatusRow(bool enabled, const std::string& status) {
    if (!enabled || status.starts_with("Observing power and battery")) {
        return std::nullopt;
    }
    return status;
}

ConnectionPaneRows connectionPaneRows(bool networkEnabled, const std::string& wifiStatus,
                                      bool bluetoothEnabled, const std::string& bluetoothStatus) {
    ConnectionPaneRows rows;
    if (networkEnabled && Text::containsCaseInsensitive(wifiStatus, "unavailable")) {
        rows.wifiStatus = wifiStatus;
    }
    rows.wifiNames = networkEnabled;
    if (bluetoothEnabled && !bluetoothStatus.starts_with("Observing")) {
        rows.bluetoothStatus = bluetoothStatus;
    }
    return rows;
}

} // namespace kestrune
