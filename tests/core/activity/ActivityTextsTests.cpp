/*
 * Checks the texts a SystemActivity gives for display: its title, its detail subtitle, and the
 * source, explanation and coverage of its kind. Tables pair a record with the expected text, and a
 * loop compares them under a trace that names the case. The record helper makes a bare activity
 * and lets a lambda fill in the payload, so a row without a lambda shows what happens when data is
 * missing. Titles and subtitles vary with the payload, while the last test expects the other three
 * texts to depend on the kind alone.
 */
#include "ActivitySamples.h"

#include "core/activity/SystemActivity.h"
#include "core/platform/Text.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;
using Availability = NetworkConnectionState::Availability;
using Interface = NetworkConnectionState::Interface;

// The default fill is an empty std::function, which would throw std::bad_function_call if called,
// so it is tested first. All records share one id and the time 0, which leaves the kind and the
// payload as the only sources of a difference in text.
SystemActivity record(Kind kind, const std::function<void(SystemActivity&)>& fill = {}) {
    auto activity = SystemActivity::make(Uuid{}, Date(0), kind);
    if (fill) {
        fill(activity);
    }
    return activity;
}

// The connected flag has three states. For a volume, nullopt gives the same title as false, Backup
// Unmounted. For a display it has a title of its own, LG Configuration Changed.
EnvironmentActivity device(const char* name, std::optional<bool> connected) {
    return EnvironmentActivity::make(name, std::nullopt, connected);
}

// The previous state is set after make, which receives only the new one here. The arguments follow
// the order of the subtitle, so fair and SERIOUS come out as Fair → Serious.
EnvironmentActivity thermal(std::optional<std::string> previous, std::optional<std::string> state) {
    auto activity = EnvironmentActivity::make("Mac", std::nullopt, std::nullopt, std::move(state));
    activity.previousState = std::move(previous);
    return activity;
}

// Unqualified testing means kestrune::testing here, because lookup finds that namespace before the
// global one. Code in this namespace that needs GoogleTest's own names must write ::testing.
WiFiContext named(const char* name) {
    return testing::wifiNamed(name);
}

// A percentage of nullopt gives an activity whose kind is known but whose level is not. The
// subtitle test uses that to reach the fallback to powerObservation.
BatteryActivity battery(BatteryActivity::Kind kind, std::optional<std::int64_t> percentage) {
    return testing::batteryActivity(kind, BatteryObservation::make(true, percentage));
}

// Shared by the title and subtitle tables. The situation goes only into the trace, so that a
// failure names its row. Both text pointers refer to string literals, which outlive the table.
struct TextCase {
    const char* situation;
    SystemActivity record;
    const char* text;
};

// For several kinds a missing flag reads as the negative form: no volume payload gives Volume
// Unmounted, no wifiConnected gives Wi-Fi Disconnected and no lowPowerModeEnabled gives
// Power-Saver Profile Disabled. Display, network, Bluetooth device and battery records without a
// payload get a neutral title ending in Changed instead.
TEST(ActivityTexts, Titles) {
    // Thermal titles match the new state by its exact spelling. The state critical gives Critical
    // Thermal Pressure and serious gives High Thermal Pressure, while Critical with a capital
    // falls through to Thermal Pressure Eased, as do fair, a missing state and a missing payload.
    const TextCase cases[] = {
        {"sleep", record(Kind::sleepRequested), "Computer Going to Sleep"},
        {"wake", record(Kind::woke), "Computer Woke Up"},
        {"power off", record(Kind::powerOffRequested), "Unverified Session-End Notification"},
        {"volume mounted",
         record(Kind::volumeChanged,
                [](auto& r) { r.environmentActivity = device("Backup", true); }),
         "Backup Mounted"},
        {"volume unmounted",
         record(Kind::volumeChanged,
                [](auto& r) { r.environmentActivity = device("Backup", false); }),
         "Backup Unmounted"},
        {"volume without connected",
         record(Kind::volumeChanged,
                [](auto& r) { r.environmentActivity = device("Backup", std::nullopt); }),
         "Backup Unmounted"},
        {"volume without payload", record(Kind::volumeChanged), "Volume Unmounted"},
        {"display connected",
         record(Kind::displayChanged, [](auto& r) { r.environmentActivity = device("LG", true); }),
         "LG Connected"},
        {"display disconnected",
         record(Kind::displayChanged, [](auto& r) { r.environmentActivity = device("LG", false); }),
         "LG Disconnected"},
        {"display reconfigured",
         record(Kind::displayChanged,
                [](auto& r) { r.environmentActivity = device("LG", std::nullopt); }),
         "LG Configuration Changed"},
        {"display without payload", record(Kind::displayChanged), "Display Configuration Changed"},
        {"critical",
         record(Kind::thermalChanged,
                [](auto& r) { r.environmentActivity = thermal("serious", "critical"); }),
         "Critical Thermal Pressure"},
        {"serious",
         record(Kind::thermalChanged,
                [](auto& r) { r.environmentActivity = thermal("nominal", "serious"); }),
         "High Thermal Pressure"},
        {"critical with a capital C",
         record(Kind::thermalChanged,
                [](auto& r) { r.environmentActivity = thermal("nominal", "Critical"); }),
         "Thermal Pressure Eased"},
        {"fair",
         record(Kind::thermalChanged,
                [](auto& r) { r.environmentActivity = thermal("serious", "fair"); }),
         "Thermal Pressure Eased"},
        {"thermal without state",
         record(Kind::thermalChanged,
                [](auto& r) { r.environmentActivity = thermal("serious", std::nullopt); }),
         "Thermal Pressure Eased"},
        {"thermal without payload", record(Kind::thermalChanged), "Thermal Pressure Eased"},
        {"network came up",
         record(Kind::networkChanged,
                [](auto& r) {
                    // The earlier state comes first and the later one second. Swapping them would
                    // describe a connection that was lost.
                    r.networkChange = NetworkConnectionChange{
                        NetworkConnectionState::make(Availability::unavailable, {}),
                        NetworkConnectionState::make(Availability::available, {Interface::wifi})};
                }),
         "Network Connection Available"},
        {"network without payload", record(Kind::networkChanged), "Network Connection Changed"},
        {"device connected",
         record(Kind::bluetoothChanged,
                [](auto& r) {
                    r.bluetoothChange = BluetoothConnectionChange::make("AirPods Pro", true);
                }),
         "AirPods Pro Connected"},
        {"device disconnected",
         record(
             Kind::bluetoothChanged,
             [](auto& r) { r.bluetoothChange = BluetoothConnectionChange::make("Mouse", false); }),
         "Mouse Disconnected"},
        {"bluetooth without payload", record(Kind::bluetoothChanged),
         "Bluetooth Connection Changed"},
        {"wifi to another network",
         record(Kind::wifiChanged,
                [](auto& r) {
                    // The title Wi-Fi Network Changed needs a link that is up and two names that
                    // differ. The Wi-Fi rows that follow each take away part of this: equal names,
                    // no previous name, no contexts at all, a link that is down, and no link flag.
                    r.wifiConnected = true;
                    r.previousWiFi = named("A");
                    r.wifiContext = named("B");
                }),
         "Wi-Fi Network Changed"},
        {"wifi to the same network",
         record(Kind::wifiChanged,
                [](auto& r) {
                    // Both names are A, so the network is the same and the title reports only that
                    // the link is up.
                    r.wifiConnected = true;
                    r.previousWiFi = named("A");
                    r.wifiContext = named("A");
                }),
         "Wi-Fi Connected"},
        {"wifi from a network without a name",
         record(Kind::wifiChanged,
                [](auto& r) {
                    // The previous context exists but holds only a band, so there is no name to
                    // compare with B. Checking merely that previousWiFi is set would wrongly
                    // report a change of network.
                    r.wifiConnected = true;
                    r.previousWiFi = testing::wifiOnBand("5 GHz");
                    r.wifiContext = named("B");
                }),
         "Wi-Fi Connected"},
        {"wifi connected alone", record(Kind::wifiChanged, [](auto& r) { r.wifiConnected = true; }),
         "Wi-Fi Connected"},
        {"wifi down with two names",
         record(Kind::wifiChanged,
                [](auto& r) {
                    // The link flag decides before the names do. A and B differ, but a link that
                    // is down must not be shown as a change of network.
                    r.wifiConnected = false;
                    r.previousWiFi = named("A");
                    r.wifiContext = named("B");
                }),
         "Wi-Fi Disconnected"},
        {"wifi without link flag", record(Kind::wifiChanged), "Wi-Fi Disconnected"},
        {"bluetooth on",
         record(Kind::bluetoothPowerChanged, [](auto& r) { r.bluetoothPoweredOn = true; }),
         "Bluetooth Turned On"},
        {"bluetooth off",
         record(Kind::bluetoothPowerChanged, [](auto& r) { r.bluetoothPoweredOn = false; }),
         "Bluetooth Turned Off"},
        {"bluetooth power unknown", record(Kind::bluetoothPowerChanged), "Bluetooth Turned Off"},
        {"power connected",
         record(Kind::batteryChanged,
                [](auto& r) {
                    // A level of 5 is below the 20% that the coverage text gives for a low
                    // battery, yet the title must follow the recorded kind and not the level. The
                    // next row uses the same level with another kind.
                    r.batteryActivity = battery(BatteryActivity::Kind::powerConnected, 5);
                }),
         "Power Connected"},
        {"on battery",
         record(Kind::batteryChanged,
                [](auto& r) {
                    r.batteryActivity = battery(BatteryActivity::Kind::switchedToBattery, 5);
                }),
         "Switched to Battery"},
        {"full",
         record(Kind::batteryChanged,
                [](auto& r) {
                    r.batteryActivity = battery(BatteryActivity::Kind::fullyCharged, 100);
                }),
         "Battery Fully Charged"},
        {"low",
         record(Kind::batteryChanged,
                [](auto& r) { r.batteryActivity = battery(BatteryActivity::Kind::low, 19); }),
         "Battery Low"},
        {"battery without payload", record(Kind::batteryChanged), "Battery Changed"},
        {"low power on",
         record(Kind::lowPowerModeChanged, [](auto& r) { r.lowPowerModeEnabled = true; }),
         "Power-Saver Profile Enabled"},
        {"low power off",
         record(Kind::lowPowerModeChanged, [](auto& r) { r.lowPowerModeEnabled = false; }),
         "Power-Saver Profile Disabled"},
        {"low power unknown", record(Kind::lowPowerModeChanged), "Power-Saver Profile Disabled"},
    };
    // EXPECT_EQ does not stop the test, so one run reports every row that fails, each under its
    // own situation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(c.record.title(), c.text);
    }
}

// Rows that fill two sources at once fix the order of the rules. A Wi-Fi name, the sleep interval
// of a wake and a battery activity's own percentage each win over the reading in powerObservation,
// and display sizes win over a pair of states. Where no rule finds data, the expected text is
// Recorded while Kestrune was running.
TEST(ActivityTexts, DetailSubtitleTakesTheFirstRuleThatApplies) {
    // Where a row has both a battery activity and a reading, their percentages differ, so the text
    // shows which was used. Passing nullopt gives a reading that is present but has no level,
    // which must count as no reading for the subtitle.
    const auto reading = [](std::optional<std::int64_t> percentage) {
        return BatteryObservation::make(false, percentage);
    };
    // The session lasts 95 * 60 = 5700 seconds. One hour takes 3600 of them and the remaining 2100
    // make 35 minutes, hence 1 hr 35 min. The result of make is dereferenced at once, so the range
    // has to be one that it accepts.
    const auto session = *ObservedSession::make(Date(0), Date(95 * 60));
    // Thermal states are shown only as a pair. With fair and SERIOUS each word gets a capital
    // first letter and lower case after it, while serious without a previous state gives the
    // general text. The title test treats case differently, as Critical is not recognised there.
    const TextCase cases[] = {
        {"wifi to another network",
         record(Kind::wifiChanged,
                [](auto& r) {
                    // With the link up and two different names, both are shown with the older one
                    // first.
                    r.wifiConnected = true;
                    r.previousWiFi = named("A");
                    r.wifiContext = named("B");
                }),
         "A → B"},
        {"wifi to the same network",
         record(Kind::wifiChanged,
                [](auto& r) {
                    // Equal names collapse into one, so the text is A and not A → A.
                    r.wifiConnected = true;
                    r.previousWiFi = named("A");
                    r.wifiContext = named("A");
                }),
         "A"},
        {"wifi down keeps the current name only",
         record(Kind::wifiChanged,
                [](auto& r) {
                    // With the link down the previous name is left out, so A does not appear
                    // although it is set and differs from B.
                    r.wifiConnected = false;
                    r.previousWiFi = named("A");
                    r.wifiContext = named("B");
                }),
         "B"},
        {"wifi name wins over a battery reading",
         record(Kind::wifiChanged,
                [&](auto& r) {
                    // The link flag is not set here, which shows that a name alone is enough for
                    // this rule. The reading would give Battery at 80%, but the name must win,
                    // with its accented letter unchanged.
                    r.wifiContext = named("Café");
                    r.powerObservation = reading(80);
                }),
         "Café"},
        {"wake with an interval",
         record(Kind::woke,
                [&](auto& r) {
                    // Both values could supply a text, and for a wake the interval comes first.
                    // The row after this one drops the session and then gets the battery level.
                    r.observedSession = session;
                    r.powerObservation = reading(80);
                }),
         "Sleep interval: 1 hr 35 min"},
        {"wake without an interval",
         record(Kind::woke, [&](auto& r) { r.powerObservation = reading(80); }), "Battery at 80%"},
        {"only a wake shows the sleep interval",
         record(Kind::sleepRequested,
                [&](auto& r) {
                    // These are the same two values as in the wake row. The session must be passed
                    // over because the kind is not woke, which lets the reading through.
                    r.observedSession = session;
                    r.powerObservation = reading(80);
                }),
         "Battery at 80%"},
        {"display",
         record(Kind::displayChanged,
                [](auto& r) {
                    // The activity has to be assigned before the lines below reach into it through
                    // the arrow, since a bare record has none. Of the display values, the first
                    // pair is shown as pixels and the second as points, and the last three do not
                    // appear in the text.
                    r.environmentActivity = device("LG", true);
                    r.environmentActivity->display =
                        DisplayContext{800, 600, 400, 300, 2, 60, false};
                    // On their own these two states would give Fair → Serious. Setting them beside
                    // the display proves that the sizes take precedence.
                    r.environmentActivity->previousState = "fair";
                    r.environmentActivity->state = "serious";
                }),
         "800 × 600 pixels · 400 × 300 points"},
        {"thermal states capitalised",
         record(Kind::thermalChanged,
                [](auto& r) { r.environmentActivity = thermal("fair", "SERIOUS"); }),
         "Fair → Serious"},
        {"thermal state without the previous one",
         record(Kind::thermalChanged,
                [](auto& r) { r.environmentActivity = thermal(std::nullopt, "serious"); }),
         "Recorded while Kestrune was running"},
        {"volume without display or states",
         record(Kind::volumeChanged,
                [](auto& r) { r.environmentActivity = device("Backup", true); }),
         "Recorded while Kestrune was running"},
        {"battery activity",
         record(Kind::batteryChanged,
                [&](auto& r) {
                    // The activity's own level of 19 must win over the 50 in the general reading.
                    r.batteryActivity = battery(BatteryActivity::Kind::low, 19);
                    r.powerObservation = reading(50);
                }),
         "Battery at 19%"},
        {"battery activity without percentage falls to the reading",
         record(Kind::batteryChanged,
                [&](auto& r) {
                    // An activity without a level must not end the search, so the 50 from the
                    // reading is used. Choosing the rule only by whether batteryActivity is set
                    // would lose that value.
                    r.batteryActivity = battery(BatteryActivity::Kind::low, std::nullopt);
                    r.powerObservation = reading(50);
                }),
         "Battery at 50%"},
        {"low power mode with a reading",
         record(Kind::lowPowerModeChanged,
                [&](auto& r) {
                    r.lowPowerModeEnabled = true;
                    // Zero is a real level and must be printed. The rule therefore has to test for
                    // a missing percentage and not for a zero one. The next row covers the missing
                    // case and gets the general text.
                    r.powerObservation = reading(0);
                }),
         "Battery at 0%"},
        {"reading without percentage",
         record(Kind::sleepRequested, [&](auto& r) { r.powerObservation = reading(std::nullopt); }),
         "Recorded while Kestrune was running"},
        {"network change",
         record(Kind::networkChanged,
                [](auto& r) {
                    // The interfaces are passed as Ethernet and then Wi-Fi but expected as Wi-Fi +
                    // Ethernet, so the order in the text does not follow the order of the input. A
                    // state that is unavailable and has no interfaces reads simply as Unavailable.
                    r.networkChange = NetworkConnectionChange{
                        NetworkConnectionState::make(Availability::unavailable, {}),
                        NetworkConnectionState::make(Availability::available,
                                                     {Interface::ethernet, Interface::wifi})};
                }),
         "Unavailable → Wi-Fi + Ethernet"},
        {"bluetooth device with a class",
         record(Kind::bluetoothChanged,
                [](auto& r) {
                    // The third argument is the text shown after the dot. When it is left out, as
                    // in the next row, Paired device takes its place.
                    r.bluetoothChange = BluetoothConnectionChange::make("Pods", true, "Headphones");
                }),
         "Bluetooth · Headphones"},
        {"bluetooth device without a class",
         record(
             Kind::bluetoothChanged,
             [](auto& r) { r.bluetoothChange = BluetoothConnectionChange::make("Mouse", false); }),
         "Bluetooth · Paired device"},
        {"wifi without a name",
         record(Kind::wifiChanged,
                [](auto& r) {
                    // The context holds a band but no name, so the name rule does not apply. The
                    // text keeps a Wi-Fi link prefix before the general words, and the band itself
                    // is not shown.
                    r.wifiConnected = true;
                    r.wifiContext = testing::wifiOnBand("5 GHz");
                }),
         "Wi-Fi link · Recorded while Kestrune was running"},
        {"power off", record(Kind::powerOffRequested), "Recorded while Kestrune was running"},
        {"bluetooth power", record(Kind::bluetoothPowerChanged),
         "Recorded while Kestrune was running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(c.record.detailSubtitle(), c.text);
    }
}

// Expected texts are written out in full, so any change of wording has to be made here too.
// Adjacent string literals are joined into one, which means the places where they are split do not
// matter, but the space at each join does. Sleep, wake and power off share one coverage text, and
// volume, display and thermal share another.
TEST(ActivityTexts, FixedTextsByKind) {
    const struct {
        Kind kind;
        const char* source;
        const char* explanation;
        const char* coverage;
    } cases[] = {
        {Kind::sleepRequested, "logind notification",
         "logind notified Kestrune that the computer was about to sleep. This is the notification "
         "time, "
         "not proof of when sleep completed.",
         "Kestrune records these notifications only while running. This is not a complete power "
         "history and does not include display-only sleep."},
        {Kind::woke, "logind notification",
         "logind notified Kestrune that the computer woke from sleep.",
         "Kestrune records these notifications only while running. This is not a complete power "
         "history and does not include display-only sleep."},
        {Kind::powerOffRequested, "logind notification",
         "A legacy workspace notification was recorded. It does not establish that the user "
         "requested a shutdown or logout and is excluded from the activity timeline.",
         "Kestrune records these notifications only while running. This is not a complete power "
         "history and does not include display-only sleep."},
        {Kind::volumeChanged, "kernel volume notification",
         "A visible mounted volume appeared or disappeared. This may be an external drive, disk "
         "image, or network volume; it does not establish that hardware was plugged in or safely "
         "ejected.",
         "Recorded while environment history is enabled and Kestrune is awake and running. Changes "
         "settle for 2 seconds. Startup, wake, and re-enabling establish a baseline; events during "
         "observation gaps cannot be reconstructed."},
        {Kind::displayChanged, "system display-configuration notification",
         "The displays available to the system changed. Docking, mirroring, or virtual displays "
         "can "
         "affect this inventory. No screen content or display serial numbers are collected.",
         "Recorded while environment history is enabled and Kestrune is awake and running. Changes "
         "settle for 2 seconds. Startup, wake, and re-enabling establish a baseline; events during "
         "observation gaps cannot be reconstructed."},
        {Kind::thermalChanged, "kernel thermal-state notification",
         "The kernel reported elevated system thermal pressure or recovery. This is not a "
         "temperature "
         "reading or proof of why an app slowed down. Mild fluctuations are omitted.",
         "Recorded while environment history is enabled and Kestrune is awake and running. Changes "
         "settle for 2 seconds. Startup, wake, and re-enabling establish a baseline; events during "
         "observation gaps cannot be reconstructed."},
        {Kind::networkChanged, "NetworkManager network path notification",
         "NetworkManager reported a change in the network path available to Kestrune. An available "
         "path "
         "does not confirm internet access. Interface types do not identify a Wi-Fi network, a VPN "
         "provider, or whether traffic is protected by a VPN.",
         "Recorded only while Kestrune is awake and running with network history enabled. Changes "
         "lasting less than 2 seconds are ignored. A new starting point is established after "
         "sleep, relaunch, or re-enabling history."},
        {Kind::bluetoothChanged, "BlueZ Bluetooth connection notification",
         "A connection change was observed for a paired Bluetooth device exposed by BlueZ. "
         "Brief reconnects are filtered. This is not a complete history of Bluetooth "
         "Low Energy devices or nearby devices.",
         "Recorded only while Kestrune is awake and running with Bluetooth history enabled and "
         "permitted. Reconnects shorter than 5 seconds are ignored. Existing connections at "
         "startup are not new events."},
        {Kind::wifiChanged, "kernel Wi-Fi link notification",
         "The kernel reported a change in the physical Wi-Fi link. This is separate from internet "
         "access and the default network route; Ethernet or a VPN may remain available. Network "
         "names are included only when enabled and permitted.",
         "Recorded while Kestrune is awake and running with network history enabled. The new link "
         "state must remain stable for 2 seconds; shorter reconnect fluctuations are filtered. "
         "Initial and unavailable link metadata establish a new starting point; the kernel may "
         "coalesce "
         "very rapid transitions."},
        {Kind::bluetoothPowerChanged, "BlueZ Bluetooth power notification",
         "BlueZ reported that the Bluetooth radio turned on or off. This is separate from the "
         "connection state of individual accessories.",
         "Recorded while Kestrune is awake and running with Bluetooth history enabled and "
         "permitted. The initial radio state and unknown or unavailable states are not power "
         "events. Sleep, relaunch, or re-enabling history establishes a new starting point."},
        {Kind::batteryChanged, "UPower power-source notification",
         "UPower reported a change in the internal battery or power source. External power does "
         "not "
         "necessarily mean the battery is charging. Small percentage changes are not timeline "
         "events.",
         "Recorded while Kestrune is awake and running with battery history enabled. Changes "
         "settle for 2 seconds. Initial, missing, and post-sleep observations establish a new "
         "starting point. Low battery is recorded below 20%, then rearmed after recovery to at "
         "least 25% on external power."},
        {Kind::lowPowerModeChanged, "power-profiles-daemon power-profile notification",
         "power-profiles-daemon reported that the power-saver profile became enabled or "
         "disabled. This records the effective profile, not who changed it or whether it changed "
         "automatically with the power source.",
         "Recorded while Kestrune is awake and running with power and battery history enabled. "
         "Initial observations, relaunch, and wake establish a new starting point. Duplicate "
         "notifications do not create events."},
    };
    // A kind added to allKinds without a row here stops the test before the loop. Since only the
    // counts are compared, each kind must have exactly one row for this to cover them all.
    ASSERT_EQ(std::size(cases), SystemActivity::allKinds.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(toRaw(c.kind));
        // The payload plays no part in these texts.
        const auto bare = record(c.kind);
        // The same three fields are filled for every kind, including kinds they do not belong to,
        // such as a link flag on a battery record. A text that started to read one of them would
        // then differ from the expected one.
        const auto full = record(c.kind, [](auto& r) {
            r.wifiConnected = true;
            r.environmentActivity = device("X", true);
            r.powerObservation = BatteryObservation::make(true, 40);
        });
        // The bare and the filled record are held to the same row, so passing means that all three
        // texts match with and without a payload.
        for (const auto& r : {bare, full}) {
            EXPECT_EQ(r.source(), c.source);
            EXPECT_EQ(r.explanation(), c.explanation);
            EXPECT_EQ(r.coverageExplanation(), c.coverage);
        }
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
