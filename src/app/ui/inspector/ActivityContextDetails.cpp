#include "app/ui/inspector/ActivityContextDetails.h"

#include "app/ui/kit/Formats.h"
#include "core/activity/SystemActivity.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Text.h"

namespace kestrune {

namespace VolumeContextDetails {

DetailRows rows(const VolumeContext& volume) {
    DetailRows rows{contextField("Volume", volume.name)};
    if (volume.capacity) {
        rows.push_back(contextField("Total capacity", byteString(*volume.capacity)));
    }
    if (volume.fileSystem) {
        rows.push_back(contextField("Filesystem", *volume.fileSystem));
    }
    if (volume.local) {
        rows.push_back(contextField("Location", *volume.local ? "Local volume" : "Network volume"));
    }
    if (volume.readOnly) {
        rows.push_back(contextField("Access mode", *volume.readOnly ? "Read-only" : "Read/write"));
    }
    if (volume.internalDevice) {
        rows.push_back(contextField("Device location",
                                    *volume.internalDevice ? "Internal" : "External or virtual"));
    }
    return rows;
}

} // namespace VolumeContextDetails

namespace ActivityContextDetails {

namespace {

std::string withPrefix(std::string_view prefix, std::string_view label) {
    return std::string(prefix) + std::string(label);
}

void networkRows(DetailRows& rows, const NetworkConnectionChange& change) {
    rows.push_back(contextField("Previous connection", change.before.label()));
    rows.push_back(contextField("Observed connection", change.after.label()));
    if (change.after.constrained) {
        rows.push_back(contextField("Low Data Mode", *change.after.constrained ? "On" : "Off"));
    }
    if (change.after.expensive) {
        rows.push_back(contextField("NetworkManager connection cost flag",
                                    *change.after.expensive ? "Expensive" : "Not expensive"));
    }
}

void wifiRows(DetailRows& rows, const SystemActivity& activity) {
    const WiFiContext& wifi = *activity.wifiContext;
    if (wifi.networkName) {
        const bool connected = activity.wifiConnected.value_or(false);
        rows.push_back(contextField(connected ? "New Wi-Fi network" : "Last connected network",
                                    *wifi.networkName));
    }
    const auto& previous = activity.previousWiFi;
    if (previous && previous->networkName && wifi.networkName != previous->networkName) {
        rows.push_back(contextField("Previous Wi-Fi network", *previous->networkName));
    }
    if (wifi.band) {
        rows.push_back(contextField("Band", *wifi.band));
    }
    if (wifi.channel) {
        rows.push_back(contextField("Channel", std::to_string(*wifi.channel)));
    }
    if (wifi.security) {
        rows.push_back(contextField("Security mode", *wifi.security));
    }
    if (wifi.signalDBM) {
        rows.push_back(
            contextField("Signal at observation", std::to_string(*wifi.signalDBM) + " dBm"));
    }
    if (wifi.linkRateMbps) {
        rows.push_back(
            contextField("Link rate at observation",
                         Formats::decimal(*wifi.linkRateMbps, 1) + " Mbps · not internet speed"));
    }
    if (activity.wifiConnected == false) {
        rows.push_back(DetailRow::note("Wi-Fi details are from the last connected observation."));
    }
}

void environmentRows(DetailRows& rows, const SystemActivity& activity) {
    const EnvironmentActivity& environment = *activity.environmentActivity;
    rows.push_back(contextField("Observed item", environment.deviceName));
    if (environment.volume) {
        append(rows, VolumeContextDetails::rows(*environment.volume));
    }
    if (environment.display) {
        const DisplayContext& display = *environment.display;
        rows.push_back(
            contextField("Display type", display.builtIn ? "Built-in" : "External or virtual"));
        if (environment.previousDisplay) {
            rows.push_back(
                contextField("Previous display mode", environment.previousDisplay->label()));
        }
        rows.push_back(contextField("Display mode", display.label()));
        rows.push_back(contextField("Backing scale", Formats::decimal(display.scale) + "×"));
        if (display.refreshRate) {
            rows.push_back(contextField("Reported refresh rate",
                                        Formats::decimal(*display.refreshRate) + " Hz"));
        }
    }
    if (environment.state) {
        std::string state = Text::capitalized(*environment.state);
        if (environment.previousState) {
            state = Text::capitalized(*environment.previousState) + " → " + state;
        }
        rows.push_back(contextField("Thermal state", std::move(state)));
        if (environment.elevatedSince) {
            if (auto session =
                    ObservedSession::make(*environment.elevatedSince, activity.timestamp)) {
                rows.push_back(
                    contextField("Observed elevated pressure", session->durationLabel()));
            }
        }
    }
}

} // namespace

DetailRows battery(const BatteryObservation& observation, std::string_view prefix) {
    DetailRows rows{contextField(withPrefix(prefix, "power source"),
                                 observation.externalPower ? "External power" : "Battery")};
    if (observation.percentage) {
        rows.push_back(contextField(withPrefix(prefix, "battery level"),
                                    std::to_string(*observation.percentage) + "%"));
    }
    const char* charging = "Not reported";
    if (observation.charging) {
        charging = *observation.charging ? "Yes" : "No";
    }
    rows.push_back(contextField(withPrefix(prefix, "charging"), charging));
    return rows;
}

DetailRows sessionDetails(const ObservedSession& session, std::string_view label) {
    DetailRows rows{contextField(label, session.durationLabel())};
    const auto& initial = session.initialBattery;
    const auto& final = session.finalBattery;
    if (initial && final && initial->percentage && final->percentage) {
        rows.push_back(
            contextField("Battery across interval", std::to_string(*initial->percentage) + "% → " +
                                                        std::to_string(*final->percentage) + "%"));
    }
    rows.push_back(DetailRow::note(
        "Based on paired observations in one monitoring session. Notification times are "
        "approximate."));
    return rows;
}

DetailRows rows(const SystemActivity& activity) {
    DetailRows rows;
    if (activity.lowPowerModeEnabled) {
        rows.push_back(contextField("Power-saver profile",
                                    *activity.lowPowerModeEnabled ? "Enabled" : "Disabled"));
    }
    const auto& batteryActivity = activity.batteryActivity;
    if (batteryActivity && batteryActivity->before) {
        append(rows, battery(*batteryActivity->before, "Previous "));
    }
    if (batteryActivity) {
        append(rows, battery(batteryActivity->observation, ""));
    } else if (activity.powerObservation) {
        append(rows, battery(*activity.powerObservation, ""));
    }
    if (activity.observedSession) {
        append(rows, sessionDetails(*activity.observedSession, "Observed sleep interval"));
    }
    if (batteryActivity && batteryActivity->session) {
        append(rows, sessionDetails(*batteryActivity->session, "Observed charging interval"));
    }
    if (activity.networkChange) {
        networkRows(rows, *activity.networkChange);
    }
    if (activity.wifiContext) {
        wifiRows(rows, activity);
    }
    if (activity.environmentActivity) {
        environmentRows(rows, activity);
    }
    if (const auto& bluetooth = activity.bluetoothChange) {
        rows.push_back(contextField("Paired device", bluetooth->deviceName));
        if (bluetooth->deviceClass) {
            rows.push_back(contextField("Device class", *bluetooth->deviceClass));
        }
        if (bluetooth->session) {
            rows.push_back(
                contextField("Observed connection interval", bluetooth->session->durationLabel()));
        }
    }
    return rows;
}

} // namespace ActivityContextDetails

} // namespace kestrune
