#include "core/activity/ActivityTitle.h"
#include "core/activity/SystemActivity.h"
#include "core/platform/Text.h"

namespace kestrune {

namespace {

using Kind = SystemActivity::Kind;

const std::optional<std::string>& networkName(const std::optional<WiFiContext>& context) {
    static const std::optional<std::string> none;
    return context ? context->networkName : none;
}

std::string batteryText(std::int64_t percentage) {
    return "Battery at " + std::to_string(percentage) + "%";
}

std::string titleOfEnvironment(const SystemActivity& record, std::string_view fallbackName,
                               NameForm names) {
    const auto& environment = record.environmentActivity;
    std::string name =
        environment ? shownName(environment->deviceName, names) : std::string(fallbackName);
    const std::optional<bool> connected = environment ? environment->connected : std::nullopt;
    if (record.kind == Kind::volumeChanged) {
        return name + (connected == true ? " Mounted" : " Unmounted");
    }
    if (!connected) {
        return name + " Configuration Changed";
    }
    return name + (*connected ? " Connected" : " Disconnected");
}

std::string titleOfThermal(const std::optional<EnvironmentActivity>& environment) {
    const std::optional<std::string> state = environment ? environment->state : std::nullopt;
    if (state == "critical") {
        return "Critical Thermal Pressure";
    }
    if (state == "serious") {
        return "High Thermal Pressure";
    }
    return "Thermal Pressure Eased";
}

std::string titleOfWiFi(const SystemActivity& record) {
    if (record.wifiConnected != true) {
        return "Wi-Fi Disconnected";
    }
    const auto& previous = networkName(record.previousWiFi);
    const auto& current = networkName(record.wifiContext);
    if (previous && current && *previous != *current) {
        return "Wi-Fi Network Changed";
    }
    return "Wi-Fi Connected";
}

} // namespace

std::string activityTitle(const SystemActivity& record, NameForm names) {
    switch (record.kind) {
    case Kind::sleepRequested:
        return "Computer Going to Sleep";
    case Kind::woke:
        return "Computer Woke Up";
    case Kind::powerOffRequested:
        return "Unverified Session-End Notification";
    case Kind::volumeChanged:
        return titleOfEnvironment(record, "Volume", names);
    case Kind::displayChanged:
        return titleOfEnvironment(record, "Display", names);
    case Kind::thermalChanged:
        return titleOfThermal(record.environmentActivity);
    case Kind::networkChanged:
        return record.networkChange ? std::string(record.networkChange->title())
                                    : "Network Connection Changed";
    case Kind::bluetoothChanged:
        if (!record.bluetoothChange) {
            return "Bluetooth Connection Changed";
        }
        return shownName(record.bluetoothChange->deviceName, names) +
               (record.bluetoothChange->connected ? " Connected" : " Disconnected");
    case Kind::wifiChanged:
        return titleOfWiFi(record);
    case Kind::bluetoothPowerChanged:
        return record.bluetoothPoweredOn == true ? "Bluetooth Turned On" : "Bluetooth Turned Off";
    case Kind::batteryChanged:
        return record.batteryActivity ? std::string(record.batteryActivity->title())
                                      : "Battery Changed";
    case Kind::lowPowerModeChanged:
        return record.lowPowerModeEnabled == true ? "Power-Saver Profile Enabled"
                                                  : "Power-Saver Profile Disabled";
    }
    return {};
}

std::string SystemActivity::title() const {
    return activityTitle(*this, NameForm::plain);
}

// The first rule that applies wins; only the Wi-Fi and wake rules look at the kind.
std::string SystemActivity::detailSubtitle() const {
    if (kind == Kind::wifiChanged) {
        if (const auto& current = networkName(wifiContext)) {
            const auto& previous = networkName(previousWiFi);
            if (wifiConnected == true && previous && *previous != *current) {
                return *previous + " → " + *current;
            }
            return *current;
        }
    }
    if (kind == Kind::woke && observedSession) {
        return "Sleep interval: " + observedSession->durationLabel();
    }
    if (environmentActivity && environmentActivity->display) {
        return environmentActivity->display->label();
    }
    if (environmentActivity && environmentActivity->previousState && environmentActivity->state) {
        return Text::capitalized(*environmentActivity->previousState) + " → " +
               Text::capitalized(*environmentActivity->state);
    }
    if (batteryActivity && batteryActivity->observation.percentage) {
        return batteryText(*batteryActivity->observation.percentage);
    }
    if (powerObservation && powerObservation->percentage) {
        return batteryText(*powerObservation->percentage);
    }
    if (networkChange) {
        return networkChange->before.label() + " → " + networkChange->after.label();
    }
    if (bluetoothChange) {
        return "Bluetooth · " + bluetoothChange->deviceClass.value_or("Paired device");
    }
    if (kind == Kind::wifiChanged) {
        return "Wi-Fi link · Recorded while Kestrune was running";
    }
    return "Recorded while Kestrune was running";
}

std::string_view SystemActivity::source() const {
    switch (kind) {
    case Kind::sleepRequested:
    case Kind::woke:
    case Kind::powerOffRequested:
        return "logind notification";
    case Kind::volumeChanged:
        return "kernel volume notification";
    case Kind::displayChanged:
        return "system display-configuration notification";
    case Kind::thermalChanged:
        return "kernel thermal-state notification";
    case Kind::networkChanged:
        return "NetworkManager network path notification";
    case Kind::bluetoothChanged:
        return "BlueZ Bluetooth connection notification";
    case Kind::wifiChanged:
        return "kernel Wi-Fi link notification";
    case Kind::bluetoothPowerChanged:
        return "BlueZ Bluetooth power notification";
    case Kind::batteryChanged:
        return "UPower power-source notification";
    case Kind::lowPowerModeChanged:
        return "power-profiles-daemon power-profile notification";
    }
    return {};
}

std::string_view SystemActivity::explanation() const {
    switch (kind) {
    case Kind::sleepRequested:
        return "logind notified Kestrune that the computer was about to sleep. This is the "
               "notification "
               "time, not proof of when sleep completed.";
    case Kind::woke:
        return "logind notified Kestrune that the computer woke from sleep.";
    case Kind::powerOffRequested:
        return "A legacy workspace notification was recorded. It does not establish that the user "
               "requested a shutdown or logout and is excluded from the activity timeline.";
    case Kind::volumeChanged:
        return "A visible mounted volume appeared or disappeared. This may be an external drive, "
               "disk image, or network volume; it does not establish that hardware was plugged in "
               "or safely ejected.";
    case Kind::displayChanged:
        return "The displays available to the system changed. Docking, mirroring, or virtual "
               "displays "
               "can affect this inventory. No screen content or display serial numbers are "
               "collected.";
    case Kind::thermalChanged:
        return "The kernel reported elevated system thermal pressure or recovery. This is not a "
               "temperature reading or proof of why an app slowed down. Mild fluctuations are "
               "omitted.";
    case Kind::networkChanged:
        return "NetworkManager reported a change in the network path available to Kestrune. An "
               "available "
               "path does not confirm internet access. Interface types do not identify a Wi-Fi "
               "network, a VPN provider, or whether traffic is protected by a VPN.";
    case Kind::bluetoothChanged:
        return "A connection change was observed for a paired Bluetooth device exposed by BlueZ. "
               "Brief reconnects are filtered. This is not a complete history of "
               "Bluetooth Low Energy devices or nearby devices.";
    case Kind::wifiChanged:
        return "The kernel reported a change in the physical Wi-Fi link. This is separate from "
               "internet "
               "access and the default network route; Ethernet or a VPN may remain available. "
               "Network names are included only when enabled and permitted.";
    case Kind::bluetoothPowerChanged:
        return "BlueZ reported that the Bluetooth radio turned on or off. This is separate from "
               "the connection state of individual accessories.";
    case Kind::batteryChanged:
        return "UPower reported a change in the internal battery or power source. External power "
               "does not necessarily mean the battery is charging. Small percentage changes are "
               "not timeline events.";
    case Kind::lowPowerModeChanged:
        return "power-profiles-daemon reported that the power-saver profile became enabled or "
               "disabled. This records the effective profile, not who changed it or whether it "
               "changed automatically with the power source.";
    }
    return {};
}

std::string_view SystemActivity::coverageExplanation() const {
    switch (kind) {
    case Kind::sleepRequested:
    case Kind::woke:
    case Kind::powerOffRequested:
        return "Kestrune records these notifications only while running. This is not a complete "
               "power history and does not include display-only sleep.";
    case Kind::volumeChanged:
    case Kind::displayChanged:
    case Kind::thermalChanged:
        return "Recorded while environment history is enabled and Kestrune is awake and running. "
               "Changes settle for 2 seconds. Startup, wake, and re-enabling establish a baseline; "
               "events during observation gaps cannot be reconstructed.";
    case Kind::networkChanged:
        return "Recorded only while Kestrune is awake and running with network history enabled. "
               "Changes lasting less than 2 seconds are ignored. A new starting point is "
               "established after sleep, relaunch, or re-enabling history.";
    case Kind::bluetoothChanged:
        return "Recorded only while Kestrune is awake and running with Bluetooth history enabled "
               "and permitted. Reconnects shorter than 5 seconds are ignored. Existing connections "
               "at startup are not new events.";
    case Kind::wifiChanged:
        return "Recorded while Kestrune is awake and running with network history enabled. The new "
               "link state must remain stable for 2 seconds; shorter reconnect fluctuations are "
               "filtered. Initial and unavailable link metadata establish a new starting point; "
               "the kernel may coalesce very rapid transitions.";
    case Kind::bluetoothPowerChanged:
        return "Recorded while Kestrune is awake and running with Bluetooth history enabled and "
               "permitted. The initial radio state and unknown or unavailable states are not power "
               "events. Sleep, relaunch, or re-enabling history establishes a new starting point.";
    case Kind::batteryChanged:
        return "Recorded while Kestrune is awake and running with battery history enabled. Changes "
               "settle for 2 seconds. Initial, missing, and post-sleep observations establish a "
               "new "
               "starting point. Low battery is recorded below 20%, then rearmed after recovery to "
               "at least 25% on external power.";
    case Kind::lowPowerModeChanged:
        return "Recorded while Kestrune is awake and running with power and battery history "
               "enabled. Initial observations, relaunch, and wake establish a new starting point. "
               "Duplicate notifications do not create events.";
    }
    return {};
}

} // namespace kestrune
