/*
 * Turns one recorded system activity, or a single volume, battery reading or observed session,
 * into label and value rows. The main function goes through the activity's optional payloads in a
 * fixed order and appends the rows of each one present; helpers do the larger payloads and test
 * their optional fields in turn. An unset field usually leaves its row out, so an absent row means
 * the value was not recorded. Nothing is kept between calls: each function returns its own rows or
 * appends to the list it is given.
 */
#include "app/ui/inspector/ActivityContextDetails.h"

#include "app/ui/kit/Formats.h"
#include "core/activity/SystemActivity.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

namespace kestrune {

namespace VolumeContextDetails {

// The name row is always present and comes first, so the result is never empty. The other facts
// follow in a fixed order.
DetailRows rows(const VolumeContext& volume) {
    DetailRows rows{contextField(translate("Volume"), volume.name)};
    if (volume.capacity) {
        rows.push_back(contextField(translate("Total capacity"), byteString(*volume.capacity)));
    }
    if (volume.fileSystem) {
        rows.push_back(contextField(translate("Filesystem"), *volume.fileSystem));
    }
    // The optional has three states: unset gives no row, while a recorded false is a fact of its
    // own and reads "Network volume". The access mode and device location below work the same way,
    // so test for presence before reading the value.
    if (volume.local) {
        rows.push_back(contextField(translate("Location"), *volume.local
                                                               ? translate("Local volume")
                                                               : translate("Network volume")));
    }
    if (volume.readOnly) {
        rows.push_back(contextField(translate("Access mode"), *volume.readOnly
                                                                  ? translate("Read-only")
                                                                  : translate("Read/write")));
    }
    if (volume.internalDevice) {
        rows.push_back(contextField(translate("Device location"),
                                    *volume.internalDevice ? translate("Internal")
                                                           : translate("External or virtual")));
    }
    return rows;
}

} // namespace VolumeContextDetails

namespace ActivityContextDetails {

namespace {

// A recorded thermal state ("nominal", "fair", "serious", "critical") in the reader's language;
// a state this program does not know is shown as recorded.
std::string thermalState(const std::string& state) {
    if (state == "nominal") {
        return translateInContext("thermal state", "Nominal");
    }
    if (state == "fair") {
        return translateInContext("thermal state", "Fair");
    }
    if (state == "serious") {
        return translateInContext("thermal state", "Serious");
    }
    if (state == "critical") {
        return translateInContext("thermal state", "Critical");
    }
    return Text::capitalized(state);
}

// Both connection labels are shown whether or not they differ. The two flags are taken from the
// later side alone, and each is left out when it was not reported.
void networkRows(DetailRows& rows, const NetworkConnectionChange& change) {
    rows.push_back(contextField(translate("Previous connection"), change.before.label()));
    rows.push_back(contextField(translate("Observed connection"), change.after.label()));
    if (change.after.constrained) {
        rows.push_back(contextField(translate("Low Data Mode"), *change.after.constrained
                                                                    ? translate("On")
                                                                    : translate("Off")));
    }
    if (change.after.expensive) {
        rows.push_back(contextField(translate("NetworkManager connection cost flag"),
                                    *change.after.expensive ? translate("Expensive")
                                                            : translate("Not expensive")));
    }
}

// Requires `activity.wifiContext` to be set, as it is read without a check; rows() tests it before
// calling. The whole activity is passed because the labels also depend on its connection flag and
// its previous network.
void wifiRows(DetailRows& rows, const SystemActivity& activity) {
    const WiFiContext& wifi = *activity.wifiContext;
    if (wifi.networkName) {
        // An unset connection flag counts as not connected here, so the name is then labelled as
        // the last connected network rather than claimed as a new one.
        const bool connected = activity.wifiConnected.value_or(false);
        rows.push_back(contextField(connected ? translate("New Wi-Fi network")
                                              : translate("Last connected network"),
                                    *wifi.networkName));
    }
    // The previous name appears only when it adds something. The comparison is between optionals,
    // so a missing current name differs from any recorded previous one: "Home" then "Office" shows
    // "Home", "Home" then no name shows "Home" too, and "Home" twice shows no row.
    const auto& previous = activity.previousWiFi;
    if (previous && previous->networkName && wifi.networkName != previous->networkName) {
        rows.push_back(contextField(translate("Previous Wi-Fi network"), *previous->networkName));
    }
    if (wifi.band) {
        rows.push_back(contextField(translate("Band"), *wifi.band));
    }
    if (wifi.channel) {
        rows.push_back(contextField(translate("Channel"), std::to_string(*wifi.channel)));
    }
    if (wifi.security) {
        rows.push_back(contextField(translate("Security mode"), *wifi.security));
    }
    if (wifi.signalDBM) {
        rows.push_back(contextField(
            translate("Signal at observation"),
            // TRANSLATORS: {signal} is a signal strength in decibel-milliwatts, as "-61".
            fillIn(translate("{signal} dBm"), {{"signal", std::to_string(*wifi.signalDBM)}})));
    }
    if (wifi.linkRateMbps) {
        rows.push_back(
            contextField(translate("Link rate at observation"),
                         // TRANSLATORS: {rate} is a number of megabits per second, as "866.7".
                         fillIn(translate("{rate} Mbps · not internet speed"),
                                {{"rate", Formats::decimal(*wifi.linkRateMbps, 1)}})));
    }
    // Only a recorded false matches; an unset optional does not equal false and gets no note. The
    // note stands last because it qualifies all the Wi-Fi rows above it.
    if (activity.wifiConnected == false) {
        rows.push_back(
            DetailRow::note(translate("Wi-Fi details are from the last connected observation.")));
    }
}

// Requires `activity.environmentActivity` to be set, which rows() has tested. Volume, display and
// thermal state are tested independently, so the rows of each one present follow the observed
// item's name in this order.
void environmentRows(DetailRows& rows, const SystemActivity& activity) {
    const EnvironmentActivity& environment = *activity.environmentActivity;
    rows.push_back(contextField(translate("Observed item"), environment.deviceName));
    if (environment.volume) {
        append(rows, VolumeContextDetails::rows(*environment.volume));
    }
    if (environment.display) {
        const DisplayContext& display = *environment.display;
        rows.push_back(contextField(translate("Display type"),
                                    display.builtIn ? translate("Built-in")
                                                    : translate("External or virtual")));
        // The earlier mode is looked at only when a current display is recorded, and is placed
        // before the current mode so the two read in time order.
        if (environment.previousDisplay) {
            rows.push_back(contextField(translate("Previous display mode"),
                                        environment.previousDisplay->label()));
        }
        rows.push_back(contextField(translate("Display mode"), display.label()));
        // TRANSLATORS: {scale} is a display's scale factor, as "2".
        const std::string scale = translate("{scale}×");
        rows.push_back(contextField(translate("Backing scale"),
                                    fillIn(scale, {{"scale", Formats::decimal(display.scale)}})));
        if (display.refreshRate) {
            rows.push_back(
                contextField(translate("Reported refresh rate"),
                             // TRANSLATORS: {rate} is a refresh rate in hertz, as "60".
                             fillIn(translate("{rate} Hz"),
                                    {{"rate", Formats::decimal(*display.refreshRate)}})));
        }
    }
    // The current state is translated first and then, if an earlier one is known, becomes the
    // right side of the pair: "fair" followed by "serious" gives "Fair → Serious", while "serious"
    // alone gives "Serious".
    if (environment.state) {
        std::string state = thermalState(*environment.state);
        if (environment.previousState) {
            // TRANSLATORS: {before} and {after} are thermal states, as "Fair" and "Serious".
            state =
                fillIn(translate("{before} → {after}"),
                       {{"before", thermalState(*environment.previousState)}, {"after", state}});
        }
        rows.push_back(contextField(translate("Thermal state"), std::move(state)));
        // The elevated time runs from its recorded start to this activity's timestamp. The session
        // is built just for its duration label, and when `make` yields none the row is left out.
        if (environment.elevatedSince) {
            if (auto session =
                    ObservedSession::make(*environment.elevatedSince, activity.timestamp)) {
                rows.push_back(contextField(translate("Observed elevated pressure"),
                                            session->durationLabel()));
            }
        }
    }
}

} // namespace

// `previous` changes the labels and nothing else, so the readings before and after can stand one
// below the other in the same layout. The power source and charging rows are always present; the
// level appears only when it was recorded.
DetailRows battery(const BatteryObservation& observation, bool previous) {
    DetailRows rows{contextField(
        previous ? translate("Previous power source") : translate("Power source"),
        observation.externalPower ? translate("External power") : translate("Battery"))};
    if (observation.percentage) {
        rows.push_back(contextField(
            previous ? translate("Previous battery level") : translate("Battery level"),
            // TRANSLATORS: {percent} is a battery level in percent, as "85".
            fillIn(translate("{percent}%"),
                   {{"percent", std::to_string(*observation.percentage)}})));
    }
    // Unlike the level, an unset charging state still gets a row, so that "Not reported" is not
    // taken for "No".
    std::string charging = translate("Not reported");
    if (observation.charging) {
        charging = *observation.charging ? translate("Yes") : translate("No");
    }
    rows.push_back(
        contextField(previous ? translate("Previous charging") : translate("Charging"), charging));
    return rows;
}

DetailRows sessionDetails(const ObservedSession& session, std::string_view label) {
    DetailRows rows{contextField(label, session.durationLabel())};
    const auto& initial = session.initialBattery;
    const auto& final = session.finalBattery;
    // A comparison needs a reading at each end and a level in both; with either missing the row is
    // left out. Levels of 85 and 60 give "85% → 60%".
    if (initial && final && initial->percentage && final->percentage) {
        rows.push_back(contextField(
            translate("Battery across interval"),
            // TRANSLATORS: {before} and {after} are battery levels in percent, as "85".
            fillIn(translate("{before}% → {after}%"),
                   {{"before", std::to_string(*initial->percentage)},
                    {"after", std::to_string(*final->percentage)}})));
    }
    rows.push_back(DetailRow::note(
        translate("Based on paired observations in one monitoring session. Notification times are "
                  "approximate.")));
    return rows;
}

// An activity without payloads gives an empty list. The order of the blocks below is the order on
// screen, so moving one moves its rows.
DetailRows rows(const SystemActivity& activity) {
    DetailRows rows;
    if (activity.lowPowerModeEnabled) {
        rows.push_back(contextField(translate("Power-saver profile"), *activity.lowPowerModeEnabled
                                                                          ? translate("Enabled")
                                                                          : translate("Disabled")));
    }
    const auto& batteryActivity = activity.batteryActivity;
    if (batteryActivity && batteryActivity->before) {
        append(rows, battery(*batteryActivity->before, true));
    }
    // The activity's own battery observation takes precedence. `powerObservation` is used only
    // without a battery activity, so the current power source is not listed twice.
    if (batteryActivity) {
        append(rows, battery(batteryActivity->observation, false));
    } else if (activity.powerObservation) {
        append(rows, battery(*activity.powerObservation, false));
    }
    if (activity.observedSession) {
        append(rows,
               sessionDetails(*activity.observedSession, translate("Observed sleep interval")));
    }
    // This session belongs to the battery activity, apart from the activity's own
    // `observedSession` above. Both can be present, and the different labels keep sleep and
    // charging apart.
    if (batteryActivity && batteryActivity->session) {
        append(rows,
               sessionDetails(*batteryActivity->session, translate("Observed charging interval")));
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
    // The paired device's name is always shown here. Its session adds only the duration, without
    // the battery comparison and the note that sessionDetails would bring.
    if (const auto& bluetooth = activity.bluetoothChange) {
        rows.push_back(contextField(translate("Paired device"), bluetooth->deviceName));
        if (bluetooth->deviceClass) {
            rows.push_back(contextField(translate("Device class"), *bluetooth->deviceClass));
        }
        if (bluetooth->session) {
            rows.push_back(contextField(translate("Observed connection interval"),
                                        bluetooth->session->durationLabel()));
        }
    }
    return rows;
}

} // namespace ActivityContextDetails

} // namespace kestrune
