/*
 * Words activity records for display. activityTitle() and activitySubtitle() choose a text from
 * the record's kind and whichever optional data it carries, while the caller decides the form of
 * names and the wording; title() and detailSubtitle() call them with plain names and English.
 * source(), explanation() and coverageExplanation() look at the kind alone and go through
 * translate(). Where a record lacks its optional data, a title falls back to a fixed text and a
 * subtitle to the next rule that applies.
 */
#include "core/activity/ActivityTitle.h"
#include "core/activity/SystemActivity.h"
#include "core/platform/Text.h"

#include <array>

namespace kestrune {

namespace {

using Kind = SystemActivity::Kind;

// Treats a missing context and a context without a name alike. The result is a reference, either
// into the record or to the static empty value, so no string is copied, but it must not outlive
// the record.
const std::optional<std::string>& networkName(const std::optional<WiFiContext>& context) {
    static const std::optional<std::string> none;
    return context ? context->networkName : none;
}

// The Bluetooth recorder stores these in English: the kinds of device it tells apart, and the
// name of a device that gives none.
constexpr std::array<const char*, 8> recordedDeviceClasses = {
    translatable("Computer"),
    translatable("Phone"),
    translatable("Audio / video accessory"),
    translatable("Input accessory"),
    translatable("Imaging accessory"),
    translatable("Wearable"),
    translatable("Toy"),
    translatable("Health accessory")};
constexpr const char* unnamedDevice = translatable("Bluetooth Device");

// A recorded text in the user's language when it is one of `known`, else as a name.
template <std::size_t N>
std::string recordedText(const std::string& text, const std::array<const char*, N>& known,
                         NameForm names, EventWording wording) {
    // The match is exact and on the whole text. If an entry of the list is reworded, records
    // already stored with the old text no longer match and are treated as names.
    for (const char* english : known) {
        if (text == english) {
            // The recorded text is English already, so a wording that is not the shown one takes
            // it unchanged.
            return wording.isShown() ? kestrune::translate(english) : text;
        }
    }
    return shownName(text, names);
}

// Thermal states as the recorder stores them, shown capitalised.
std::string thermalState(const std::string& state, EventWording wording) {
    // The context keeps these single words apart from the same words used elsewhere, so that a
    // translation can fit a thermal state.
    if (state == "nominal") {
        return wording.translateInContext("thermal state", "Nominal");
    }
    if (state == "fair") {
        return wording.translateInContext("thermal state", "Fair");
    }
    if (state == "serious") {
        return wording.translateInContext("thermal state", "Serious");
    }
    if (state == "critical") {
        return wording.translateInContext("thermal state", "Critical");
    }
    // A state not named above is still shown, capitalised but untranslated.
    return Text::capitalized(state);
}

// The number is filled in after the sentence is looked up, so one translation serves every
// percentage.
std::string batteryText(std::int64_t percentage, EventWording wording) {
    // TRANSLATORS: {percentage} is a whole number, as "42" in "Battery at 42%".
    return fillIn(wording.translate("Battery at {percentage}%"),
                  {{"percentage", std::to_string(percentage)}});
}

// Shared by displays and Bluetooth devices. The name must already be in the form to be shown. Each
// direction is a whole sentence of its own, which lets a translation place the name where its
// grammar needs it.
std::string connectedTitle(const std::string& name, bool connected, EventWording wording) {
    return connected
               // TRANSLATORS: {name} is a device's name, as "Keyboard" or "DELL U2720Q".
               ? fillIn(wording.translate("{name} Connected"), {{"name", name}})
               // TRANSLATORS: {name} is a device's name, as "Keyboard" or "DELL U2720Q".
               : fillIn(wording.translate("{name} Disconnected"), {{"name", name}});
}

std::string titleOfVolume(const SystemActivity& record, NameForm names, EventWording wording) {
    const auto& environment = record.environmentActivity;
    // With no environment data there is neither a name nor a direction to go by, so the general
    // text is used.
    if (!environment) {
        return wording.translate("Volume Unmounted");
    }
    const std::string name = shownName(environment->deviceName, names);
    // Only a recorded true counts as mounted; false and an unset value both give the unmounted
    // title.
    return environment->connected == true
               // TRANSLATORS: {name} is a volume's name, as "Backup".
               ? fillIn(wording.translate("{name} Mounted"), {{"name", name}})
               // TRANSLATORS: {name} is a volume's name, as "Backup".
               : fillIn(wording.translate("{name} Unmounted"), {{"name", name}});
}

std::string titleOfDisplay(const SystemActivity& record, NameForm names, EventWording wording) {
    const auto& environment = record.environmentActivity;
    // Unlike for a volume, an unset `connected` has its own meaning here: the display is neither
    // reported as arriving nor as leaving, so the title speaks of its configuration, with the name
    // when there is one.
    if (!environment || !environment->connected) {
        if (!environment) {
            return wording.translate("Display Configuration Changed");
        }
        // TRANSLATORS: {name} is a display's name, as "DELL U2720Q".
        return fillIn(wording.translate("{name} Configuration Changed"),
                      {{"name", shownName(environment->deviceName, names)}});
    }
    // The test above has returned for a missing environment or an unset value, so both
    // dereferences have something to read.
    return connectedTitle(shownName(environment->deviceName, names), *environment->connected,
                          wording);
}

std::string titleOfThermal(const std::optional<EnvironmentActivity>& environment,
                           EventWording wording) {
    // Only the new state decides, not the one before it. A change from "critical" to "serious" is
    // still titled "High Thermal Pressure", while "serious" to "fair" becomes "Thermal Pressure
    // Eased". An empty optional equals neither string and so ends in the last text too.
    const std::optional<std::string> state = environment ? environment->state : std::nullopt;
    if (state == "critical") {
        return wording.translate("Critical Thermal Pressure");
    }
    if (state == "serious") {
        return wording.translate("High Thermal Pressure");
    }
    return wording.translate("Thermal Pressure Eased");
}

std::string titleOfWiFi(const SystemActivity& record, EventWording wording) {
    // An unset link state counts as disconnected, as it does in ActivityEventBuilder::symbol().
    if (record.wifiConnected != true) {
        return wording.translate("Wi-Fi Disconnected");
    }
    const auto& previous = networkName(record.previousWiFi);
    const auto& current = networkName(record.wifiContext);
    // A change of network is claimed only when both names are known and differ. If either is
    // missing, or the link came back to the same network, the title is "Wi-Fi Connected".
    if (previous && current && *previous != *current) {
        return wording.translate("Wi-Fi Network Changed");
    }
    return wording.translate("Wi-Fi Connected");
}

} // namespace

std::string activityTitle(const SystemActivity& record, NameForm names, EventWording wording) {
    switch (record.kind) {
    case Kind::sleepRequested:
        return wording.translate("Computer Going to Sleep");
    case Kind::woke:
        return wording.translate("Computer Woke Up");
    case Kind::powerOffRequested:
        // This kind is kept off the timeline, but a record of it can still be asked for its title,
        // and the text claims no more than that a notification came.
        return wording.translate("Unverified Session-End Notification");
    case Kind::volumeChanged:
        return titleOfVolume(record, names, wording);
    case Kind::displayChanged:
        return titleOfDisplay(record, names, wording);
    case Kind::thermalChanged:
        return titleOfThermal(record.environmentActivity, wording);
    case Kind::networkChanged:
        // The change words its own title from its two sides; only a record without one needs the
        // general text.
        return record.networkChange ? record.networkChange->title(wording)
                                    : wording.translate("Network Connection Changed");
    case Kind::bluetoothChanged:
        if (!record.bluetoothChange) {
            return wording.translate("Bluetooth Connection Changed");
        }
        return connectedTitle(recordedText(record.bluetoothChange->deviceName,
                                           std::array{unnamedDevice}, names, wording),
                              record.bluetoothChange->connected, wording);
    case Kind::wifiChanged:
        return titleOfWiFi(record, wording);
    case Kind::bluetoothPowerChanged:
        // An unset radio state reads as off, as an empty optional does not equal true. The
        // power-saver title below works the same way.
        return record.bluetoothPoweredOn == true ? wording.translate("Bluetooth Turned On")
                                                 : wording.translate("Bluetooth Turned Off");
    case Kind::batteryChanged:
        return record.batteryActivity ? record.batteryActivity->title(wording)
                                      : wording.translate("Battery Changed");
    case Kind::lowPowerModeChanged:
        return record.lowPowerModeEnabled == true
                   ? wording.translate("Power-Saver Profile Enabled")
                   : wording.translate("Power-Saver Profile Disabled");
    }
    // Reached only for a value that no case names; the title is then empty.
    return {};
}

// The first rule that applies wins; only the Wi-Fi and wake rules look at the kind.
std::string activitySubtitle(const SystemActivity& record, NameForm names, EventWording wording) {
    if (record.kind == Kind::wifiChanged) {
        // Without a current name the Wi-Fi rule gives nothing, and the record goes on through the
        // rules below, down to the general Wi-Fi text near the end.
        if (const auto& current = networkName(record.wifiContext)) {
            const auto& previous = networkName(record.previousWiFi);
            // The same condition under which titleOfWiFi() says "Wi-Fi Network Changed", so change
            // both together or title and subtitle will disagree. With the link up, "Home" and
            // "Office" give "Home → Office"; with the link down the result is just "Office".
            if (record.wifiConnected == true && previous && *previous != *current) {
                return shownName(*previous, names) + " → " + shownName(*current, names);
            }
            return shownName(*current, names);
        }
    }
    // A wake without an observed session has no duration to show and falls through to the later
    // rules.
    if (record.kind == Kind::woke && record.observedSession) {
        // TRANSLATORS: {duration} is how long the computer slept, as "7 min" or "2 hr 5 min".
        return fillIn(wording.translate("Sleep interval: {duration}"),
                      {{"duration", record.observedSession->durationLabel(wording)}});
    }
    const auto& environment = record.environmentActivity;
    // The display's description comes before the states, so an environment that carries both shows
    // the display.
    if (environment && environment->display) {
        return environment->display->label(wording);
    }
    // Both ends are needed for the arrow: "serious" and "fair" give "Serious → Fair", while a
    // record with only the new state falls through.
    if (environment && environment->previousState && environment->state) {
        return thermalState(*environment->previousState, wording) + " → " +
               thermalState(*environment->state, wording);
    }
    // The test is whether a percentage is present, not its value, so 0 is shown as well. The
    // battery activity's own reading goes before the separate power observation, which is used
    // when the first has none.
    if (record.batteryActivity && record.batteryActivity->observation.percentage) {
        return batteryText(*record.batteryActivity->observation.percentage, wording);
    }
    if (record.powerObservation && record.powerObservation->percentage) {
        return batteryText(*record.powerObservation->percentage, wording);
    }
    // Both sides are labelled whether or not they are available, so the direction can be read from
    // the arrow.
    if (const auto& change = record.networkChange) {
        return change->before.label(wording) + " → " + change->after.label(wording);
    }
    if (const auto& change = record.bluetoothChange) {
        // A class from the recorder's list is translated and an unknown one is treated as a name.
        // A device without a class becomes "Paired device", which is worded before it is put into
        // the sentence.
        const std::string deviceClass =
            change->deviceClass
                ? recordedText(*change->deviceClass, recordedDeviceClasses, names, wording)
                : wording.translate("Paired device");
        // TRANSLATORS: {class} is the kind of a Bluetooth device, as "Phone" or "Paired device".
        return fillIn(wording.translate("Bluetooth · {class}"), {{"class", deviceClass}});
    }
    // Kept after the data rules, since it is the Wi-Fi answer only when no name or other detail
    // was found.
    if (record.kind == Kind::wifiChanged) {
        return wording.translate("Wi-Fi link · Recorded while Kestrune was running");
    }
    return wording.translate("Recorded while Kestrune was running");
}

// English and plain names are fixed here, so an event built from the record does not depend on the
// user's language.
std::string SystemActivity::title() const {
    return activityTitle(*this, NameForm::plain, EventWording::english());
}

std::string SystemActivity::detailSubtitle() const {
    return activitySubtitle(*this, NameForm::plain, EventWording::english());
}

// Names the service or system part that reported the change. Unlike title(), this text goes
// through translate(), and so do the two explanations below.
std::string SystemActivity::source() const {
    switch (kind) {
    case Kind::sleepRequested:
    case Kind::woke:
    case Kind::powerOffRequested:
        return translate("logind notification");
    case Kind::volumeChanged:
        return translate("kernel volume notification");
    case Kind::displayChanged:
        return translate("system display-configuration notification");
    case Kind::thermalChanged:
        return translate("kernel thermal-state notification");
    case Kind::networkChanged:
        return translate("NetworkManager network path notification");
    case Kind::bluetoothChanged:
        return translate("BlueZ Bluetooth connection notification");
    case Kind::wifiChanged:
        return translate("kernel Wi-Fi link notification");
    case Kind::bluetoothPowerChanged:
        return translate("BlueZ Bluetooth power notification");
    case Kind::batteryChanged:
        return translate("UPower power-source notification");
    case Kind::lowPowerModeChanged:
        return translate("power-profiles-daemon power-profile notification");
    }
    return {};
}

// Says what the notification establishes and, for most kinds, what it does not. Adjacent literals
// are joined into one argument for translate(), so a piece that ends inside a sentence must keep
// its trailing space, or two words run together.
std::string SystemActivity::explanation() const {
    switch (kind) {
    case Kind::sleepRequested:
        return translate(
            "logind notified Kestrune that the computer was about to sleep. This is the "
            "notification "
            "time, not proof of when sleep completed.");
    case Kind::woke:
        return translate("logind notified Kestrune that the computer woke from sleep.");
    case Kind::powerOffRequested:
        return translate(
            "A legacy workspace notification was recorded. It does not establish that the user "
            "requested a shutdown or logout and is excluded from the activity timeline.");
    case Kind::volumeChanged:
        return translate(
            "A visible mounted volume appeared or disappeared. This may be an external drive, "
            "disk image, or network volume; it does not establish that hardware was plugged in "
            "or safely ejected.");
    case Kind::displayChanged:
        return translate(
            "The displays available to the system changed. Docking, mirroring, or virtual "
            "displays "
            "can affect this inventory. No screen content or display serial numbers are "
            "collected.");
    case Kind::thermalChanged:
        return translate(
            "The kernel reported elevated system thermal pressure or recovery. This is not a "
            "temperature reading or proof of why an app slowed down. Mild fluctuations are "
            "omitted.");
    case Kind::networkChanged:
        return translate(
            "NetworkManager reported a change in the network path available to Kestrune. An "
            "available "
            "path does not confirm internet access. Interface types do not identify a Wi-Fi "
            "network, a VPN provider, or whether traffic is protected by a VPN.");
    case Kind::bluetoothChanged:
        return translate(
            "A connection change was observed for a paired Bluetooth device exposed by BlueZ. "
            "Brief reconnects are filtered. This is not a complete history of "
            "Bluetooth Low Energy devices or nearby devices.");
    case Kind::wifiChanged:
        return translate(
            "The kernel reported a change in the physical Wi-Fi link. This is separate from "
            "internet "
            "access and the default network route; Ethernet or a VPN may remain available. "
            "Network names are included only when enabled and permitted.");
    case Kind::bluetoothPowerChanged:
        return translate(
            "BlueZ reported that the Bluetooth radio turned on or off. This is separate from "
            "the connection state of individual accessories.");
    case Kind::batteryChanged:
        return translate(
            "UPower reported a change in the internal battery or power source. External power "
            "does not necessarily mean the battery is charging. Small percentage changes are "
            "not timeline events.");
    case Kind::lowPowerModeChanged:
        return translate(
            "power-profiles-daemon reported that the power-saver profile became enabled or "
            "disabled. This records the effective profile, not who changed it or whether it "
            "changed automatically with the power source.");
    }
    return {};
}

// Says when each kind is recorded and what is filtered out. The limits, such as 2 seconds, 5
// seconds, 20% and 25%, are written into the sentences and read from no constant, so a change to a
// recorder's limits has to be repeated here.
std::string SystemActivity::coverageExplanation() const {
    switch (kind) {
    case Kind::sleepRequested:
    case Kind::woke:
    case Kind::powerOffRequested:
        return translate(
            "Kestrune records these notifications only while running. This is not a complete "
            "power history and does not include display-only sleep.");
    // These three share one text, so whatever is said here must hold for volumes, displays and
    // thermal states alike.
    case Kind::volumeChanged:
    case Kind::displayChanged:
    case Kind::thermalChanged:
        return translate(
            "Recorded while environment history is enabled and Kestrune is awake and running. "
            "Changes settle for 2 seconds. Startup, wake, and re-enabling establish a baseline; "
            "events during observation gaps cannot be reconstructed.");
    case Kind::networkChanged:
        return translate(
            "Recorded only while Kestrune is awake and running with network history enabled. "
            "Changes lasting less than 2 seconds are ignored. A new starting point is "
            "established after sleep, relaunch, or re-enabling history.");
    // The limit named here is 5 seconds, not the 2 seconds of the network and Wi-Fi texts.
    case Kind::bluetoothChanged:
        return translate(
            "Recorded only while Kestrune is awake and running with Bluetooth history enabled "
            "and permitted. Reconnects shorter than 5 seconds are ignored. Existing connections "
            "at startup are not new events.");
    case Kind::wifiChanged:
        return translate(
            "Recorded while Kestrune is awake and running with network history enabled. The new "
            "link state must remain stable for 2 seconds; shorter reconnect fluctuations are "
            "filtered. Initial and unavailable link metadata establish a new starting point; "
            "the kernel may coalesce very rapid transitions.");
    case Kind::bluetoothPowerChanged:
        return translate(
            "Recorded while Kestrune is awake and running with Bluetooth history enabled and "
            "permitted. The initial radio state and unknown or unavailable states are not power "
            "events. Sleep, relaunch, or re-enabling history establishes a new starting point.");
    // The two limits leave a gap: by this text, a battery noted at 19% that recovers to 22% and
    // drops again gives no second low-battery record, as rearming takes at least 25% on external
    // power.
    case Kind::batteryChanged:
        return translate(
            "Recorded while Kestrune is awake and running with battery history enabled. Changes "
            "settle for 2 seconds. Initial, missing, and post-sleep observations establish a "
            "new "
            "starting point. Low battery is recorded below 20%, then rearmed after recovery to "
            "at least 25% on external power.");
    case Kind::lowPowerModeChanged:
        return translate(
            "Recorded while Kestrune is awake and running with power and battery history "
            "enabled. Initial observations, relaunch, and wake establish a new starting point. "
            "Duplicate notifications do not create events.");
    }
    // As in the switches above, a value that no case names gives an empty text.
    return {};
}

} // namespace kestrune
