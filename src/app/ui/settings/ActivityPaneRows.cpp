#include "app/ui/settings/ActivityPaneRows.h"

#include "app/activity/BatteryActivityMonitor.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

namespace kestrune {

// The monitors' statuses are told in English words and reach here in the reader's language: a
// status the English rule misses is also recognised as the translation of the monitor's text.
std::optional<std::string> batteryStatusRow(bool enabled, const std::string& status) {
    if (!enabled || status.starts_with("Observing power and battery") ||
        status == translate(BatteryActivityMonitor::observing)) {
        return std::nullopt;
    }
    return status;
}

ConnectionPaneRows connectionPaneRows(bool networkEnabled, const std::string& wifiStatus,
                                      bool bluetoothEnabled, const std::string& bluetoothStatus) {
    ConnectionPaneRows rows;
    if (networkEnabled && (Text::containsCaseInsensitive(wifiStatus, "unavailable") ||
                           wifiStatus == translate("Wi-Fi link observation unavailable"))) {
        rows.wifiStatus = wifiStatus;
    }
    rows.wifiNames = networkEnabled;
    if (bluetoothEnabled && !bluetoothStatus.starts_with("Observing") &&
        bluetoothStatus != translate("Observing supported paired-device connections")) {
        rows.bluetoothStatus = bluetoothStatus;
    }
    return rows;
}

} // namespace kestrune
