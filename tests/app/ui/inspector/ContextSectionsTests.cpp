/*
 * Checks the wording, order and presence of the rows that the inspector builds for one recorded
 * activity or one journal event. The tests fill in plain records, hand them to
 * ActivityContextDetails or EventContext, and compare what comes back after rowTexts has flattened
 * it, so that a plain row reads "title = value" and a remark reads "note: text". The records hang
 * on one fixed instant, and intervals are offsets from it. Comparing whole lists rather than
 * single rows also catches a row that should have been left out.
 */
#include "app/ui/inspector/ActivityContextDetails.h"
#include "app/ui/inspector/EventContext.h"
#include "app/ui/inspector/RowText.h"
#include "app/ui/kit/Formats.h"
#include "core/activity/SystemActivity.h"
#include "core/history/InstallationRuns.h"
#include "core/journal/Event.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Rows = std::vector<std::string>;
using Kind = SystemActivity::Kind;

// A fixed instant instead of the clock, so the lengths of the intervals counted back from it come
// out the same on each run.
constexpr Date now = Date(800000000);
// Follows each interval separately: a battery record with both a sleep and a charging interval
// shows it twice.
const std::string intervalNote = "note: Based on paired observations in one monitoring session. "
                                 "Notification times are approximate.";

SystemActivity record(Kind kind = Kind::batteryChanged) {
    return SystemActivity::make(Uuid::random(), now, kind);
}

Rows rows(const SystemActivity& activity) {
    return rowTexts(ActivityContextDetails::rows(activity));
}

// The interval ends at now and starts the given number of seconds earlier. A start level is
// recorded on battery power and an end level on external power; a missing level leaves that end
// without an observation. The result of make is dereferenced at once, so the arguments must be
// ones it accepts.
ObservedSession session(double seconds, std::optional<std::int64_t> from = std::nullopt,
                        std::optional<std::int64_t> to = std::nullopt) {
    return *ObservedSession::make(
        now.addingSeconds(-seconds), now,
        from ? std::optional(BatteryObservation::make(false, from)) : std::nullopt,
        to ? std::optional(BatteryObservation::make(true, to)) : std::nullopt);
}

TEST(ActivityContextTest, PowerAndIntervals) {
    // A battery record with none of its details filled in gives no rows at all, not rows with
    // empty values.
    EXPECT_EQ(rows(record()), Rows{});
    SystemActivity lowPower = record(Kind::lowPowerModeChanged);
    lowPower.lowPowerModeEnabled = false;
    EXPECT_EQ(rows(lowPower), Rows{"Power-saver profile = Disabled"});
    lowPower.lowPowerModeEnabled = true;
    EXPECT_EQ(rows(lowPower), Rows{"Power-saver profile = Enabled"});

    // The record carries two readings, 10% in powerObservation and 41% in batteryActivity. Only
    // 41% is expected, so the settled reading takes the place of the plain one. The two sessions
    // feed different rows: observedSession gives the sleep interval, where 59 seconds reads "Under
    // a minute", and the one inside batteryActivity gives the charging interval, where 61 * 60
    // seconds reads "1 hr 1 min". Only the latter has levels, hence the single 80% → 64% row.
    SystemActivity battery = record();
    battery.powerObservation = BatteryObservation::make(false, 10);
    BatteryActivity settled;
    settled.before = BatteryObservation::make(false, 40, false);
    settled.observation = BatteryObservation::make(true, 41, true);
    settled.session = session(61 * 60, 80, 64);
    battery.batteryActivity = settled;
    battery.observedSession = session(59);
    EXPECT_EQ(rows(battery), (Rows{"Previous power source = Battery",
                                   "Previous battery level = 40%", "Previous charging = No",
                                   "Power source = External power", "Battery level = 41%",
                                   "Charging = Yes", "Observed sleep interval = Under a minute",
                                   intervalNote, "Observed charging interval = 1 hr 1 min",
                                   "Battery across interval = 80% → 64%", intervalNote}));

    // With neither level nor charging known the two are treated differently: the level row is left
    // out, while charging is stated as "Not reported".
    SystemActivity observation = record();
    observation.powerObservation = BatteryObservation::make(true);
    EXPECT_EQ(rows(observation),
              (Rows{"Power source = External power", "Charging = Not reported"}));
}

TEST(ActivityContextTest, NetworkWiFiAndBluetooth) {
    SystemActivity network = record(Kind::networkChanged);
    using S = NetworkConnectionState;
    // The last two arguments give the cost flag, here set, and Low Data Mode, here off. The
    // earlier state has neither and contributes only its "Unavailable" row.
    network.networkChange =
        NetworkConnectionChange{S::make(S::Availability::unavailable, {}),
                                S::make(S::Availability::available,
                                        {S::Interface::wifi, S::Interface::ethernet}, true, false)};
    EXPECT_EQ(rows(network),
              (Rows{"Previous connection = Unavailable", "Observed connection = Wi-Fi + Ethernet",
                    "Low Data Mode = Off", "NetworkManager connection cost flag = Expensive"}));

    // While disconnected the details describe the last connection, so the name is titled "Last
    // connected network", the closing note says so, and previousWiFi is ignored even though it is
    // set. The link rate is rounded to one decimal, 866.66 to 866.7.
    SystemActivity wifi = record(Kind::wifiChanged);
    wifi.wifiContext = WiFiContext{"Home", "5 GHz", 36, "WPA2", -61, 866.66};
    wifi.previousWiFi = WiFiContext{"Home"};
    wifi.wifiConnected = false;
    EXPECT_EQ(rows(wifi), (Rows{"Last connected network = Home", "Band = 5 GHz", "Channel = 36",
                                "Security mode = WPA2", "Signal at observation = -61 dBm",
                                "Link rate at observation = 866.7 Mbps · not internet speed",
                                "note: Wi-Fi details are from the last connected observation."}));
    // Once connected, the same previousWiFi does get its row. Fields without a value add none, and
    // a whole rate drops its decimal: 144.0 reads "144 Mbps".
    wifi.wifiConnected = true;
    wifi.wifiContext = WiFiContext{std::nullopt, {}, {}, {}, {}, 144.0};
    EXPECT_EQ(rows(wifi), (Rows{"Previous Wi-Fi network = Home",
                                "Link rate at observation = 144 Mbps · not internet speed"}));
    // Without the current details the previous network is not shown either.
    wifi.wifiContext.reset();
    EXPECT_EQ(rows(wifi), Rows{});

    // Unlike the battery intervals, a connection interval is not followed by the note about paired
    // observations.
    SystemActivity device = record(Kind::bluetoothChanged);
    device.bluetoothChange =
        BluetoothConnectionChange::make("Ada’s Headphones", false, "Headphones", session(5 * 60));
    EXPECT_EQ(rows(device), (Rows{"Paired device = Ada’s Headphones", "Device class = Headphones",
                                  "Observed connection interval = 5 min"}));
}

TEST(ActivityContextTest, Environment) {
    SystemActivity display = record(Kind::displayChanged);
    EnvironmentActivity environment = EnvironmentActivity::make("DP-1");
    // The same mode is used before and after, which shows that the previous mode is listed even
    // when nothing differs. Scale and refresh rate are given for the current mode only.
    DisplayContext mode{3840, 2160, 1920, 1080, 2, 60, false};
    environment.display = mode;
    environment.previousDisplay = mode;
    display.environmentActivity = environment;
    EXPECT_EQ(rows(display),
              (Rows{"Observed item = DP-1", "Display type = External or virtual",
                    "Previous display mode = 3840 × 2160 pixels · 1920 × 1080 points",
                    "Display mode = 3840 × 2160 pixels · 1920 × 1080 points", "Backing scale = 2×",
                    "Reported refresh rate = 60 Hz"}));

    SystemActivity thermal = record(Kind::thermalChanged);
    EnvironmentActivity pressure = EnvironmentActivity::make("computer");
    pressure.previousState = "serious";
    pressure.state = "nominal";
    // The elevated time runs from here to the record's own time: 3600 seconds gives "1 hr 0 min",
    // with the zero minutes kept.
    pressure.elevatedSince = now.addingSeconds(-3600);
    thermal.environmentActivity = pressure;
    EXPECT_EQ(rows(thermal), (Rows{"Observed item = computer", "Thermal state = Serious → Nominal",
                                   "Observed elevated pressure = 1 hr 0 min"}));
    // A start one minute after the record would make the interval negative. Its row is dropped,
    // which leaves the item and the state.
    pressure.elevatedSince = now.addingSeconds(60);
    thermal.environmentActivity = pressure;
    EXPECT_EQ(rows(thermal).size(), 2u);

    SystemActivity volume = record(Kind::volumeChanged);
    EnvironmentActivity mounted = EnvironmentActivity::make("USB");
    // The two fields without a value add no row, while the three flags each give one even when
    // false.
    mounted.volume = VolumeContext{"USB", std::nullopt, std::nullopt, false, false, true};
    volume.environmentActivity = mounted;
    EXPECT_EQ(rows(volume),
              (Rows{"Observed item = USB", "Volume = USB", "Location = Network volume",
                    "Access mode = Read-only", "Device location = External or virtual"}));
}

TEST(ContextFieldTest, UpperCasesOnlyTheFirstCharacter) {
    // "ß" has no single upper-case letter here and grows to "SS", and "é" takes more than one byte
    // in UTF-8, so neither can be handled by changing one byte. Later characters keep their case,
    // as "Low Data Mode" shows.
    const std::pair<const char*, const char*> cases[] = {
        {"power source", "Power source"},
        {"", ""},
        {"Low Data Mode", "Low Data Mode"},
        {"ßtraße", "SStraße"},
        {"élan", "Élan"},
        {"1st", "1st"},
    };
    for (const auto& [label, shown] : cases) {
        const DetailRow row = contextField(label, "v");
        EXPECT_EQ(row.title, shown) << label;
        EXPECT_FALSE(row.fullWidth);
    }
    // Even a full-width title stays a row in a context.
    EXPECT_FALSE(contextField("Path", "v").fullWidth);
}

// Both ends of the observation interval are the same instant, so the tests expect one date on
// either side of the dash.
Event eventAt() {
    Event event;
    event.timestamp = now;
    event.intervalStart = now;
    return event;
}

TEST(EventContextTest, AnAptRunListsItsPackagesWhatWasAskedForFirst) {
    const std::string date = Formats::abbreviatedDateTime(now);
    const auto ofRun = [](const char* name, bool requested, const char* version,
                          std::optional<std::string> previous = std::nullopt) {
        InstallationRecord made{name, version, now,
                                requested ? "package_source_apt" : "package_source_apt_automatic",
                                now};
        // The shared run time is what lets the three records below come out as a single event.
        made.aptRun = now;
        made.requested = requested;
        made.previousVersion = std::move(previous);
        return made;
    };
    // The records go in as liba, tree, libb and come out with tree first, because it alone was
    // requested; the other two keep their order. The epoch before the colon is not shown:
    // "1:3.0-1" reads "3.0-1" and "1:1.9" reads "1.9".
    const std::vector<Event> events = installationRunEvents(
        {ofRun("liba", false, "1:3.0-1"), ofRun("tree", true, "2.1-1"),
         ofRun("libb", false, "2.0", "1:1.9")});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(rowTexts(EventContext::rows(events[0], false)),
              (Rows{"Source = Imported from package history", "APT run started = " + date,
                    "Imported into Kestrune = " + date, "Installer source = APT", "---",
                    "| tree = Version 2.1-1", "| liba = Version 3.0-1 · Dependency",
                    "| libb = 1.9 → 2.0 · Dependency",
                    "note: Read from dpkg’s log and APT’s history. This does not establish "
                    "whether the software is still present. Package history does not cover "
                    "every installation method."}));

    // A run that asked for nothing marks none of its packages as a dependency.
    const std::vector<Event> upgrade =
        installationRunEvents({ofRun("libc6", false, "2.36-9+deb12u4", "2.36-9")});
    // Index 5 is the first package: four rows about the source and the separator come before it.
    EXPECT_EQ(rowTexts(EventContext::rows(upgrade[0], false))[5],
              "| libc6 = 2.36-9 → 2.36-9+deb12u4");
}

// One event gathers source after source and nothing is taken away, so each step also shows that
// the new source wins over those already set. The order that results is activity, then observation
// gap, then installation record, then the plain observation. The steps therefore depend on their
// order.
TEST(EventContextTest, TheFirstSourceDecidesTheSection) {
    const std::string date = Formats::abbreviatedDateTime(now);
    Event event = eventAt();
    EXPECT_EQ(rowTexts(EventContext::rows(event, false)),
              (Rows{"First observed = " + date, "Observation interval = " + date + " – " + date,
                    "note: Changes happened between observations; this is not an exact "
                    "installation time."}));
    EXPECT_EQ(rowTexts(EventContext::rows(event, true)),
              (Rows{"Compared at = " + date, "Compared snapshots = " + date + " – " + date,
                    "note: This is a difference between two saved observations, not an "
                    "individual event or its installation time."}));

    // This record belongs to no APT run, so there is no package list. The comparison mode is
    // passed on purpose: an imported record reads the same source row in both modes.
    InstallationRecord installation{"pkg", "1", now, "package_source_apt_automatic", now};
    event.installationRecord = installation;
    const Rows installed = rowTexts(EventContext::rows(event, true));
    ASSERT_EQ(installed.size(), 5u);
    EXPECT_EQ(installed[0], "Source = Imported from package history");
    EXPECT_EQ(installed[3], "Installer source = APT (dependency)");
    // Source keys are matched with their case, so the upper-case one counts as unknown. The
    // expected text is picked by the first letter, as only the dpkg key starts with a small p.
    for (const char* source : {"package_source_dpkg", "PACKAGE_SOURCE_APPLE", ""}) {
        event.installationRecord->packageSource = source;
        EXPECT_EQ(rowTexts(EventContext::rows(event, false))[3],
                  std::string("Installer source = ") + (*source == 'p' ? "dpkg" : "Not recorded"));
    }

    event.observationGap = ObservationGap{now.addingSeconds(-60), now};
    EXPECT_EQ(rowTexts(EventContext::rows(event, false))[0],
              "Last capture before gap = " + Formats::abbreviatedDateTime(now.addingSeconds(-60)));

    event.systemActivity = record(Kind::woke);
    const Rows activity = rowTexts(EventContext::rows(event, true));
    EXPECT_EQ(activity, (Rows{"Recorded at = " + date, "Source = logind notification", "---",
                              "box: About this event", "group: Recording coverage"}));
    // The flattened form of the closing group shows only its title, so its text is read from the
    // row itself.
    const DetailRows described = EventContext::rows(event, false);
    EXPECT_EQ(described.back().value,
              "Kestrune records these notifications only while running. This is not a complete "
              "power history and does not include display-only sleep.");
}

TEST(EventContextTest, TitlesFollowTheModeAndCategory) {
    EXPECT_EQ(EventContext::sectionTitle(true), "STATE DIFFERENCE");
    EXPECT_EQ(EventContext::sectionTitle(false), "CHANGE DETAILS");
    Event event;
    event.category = EventCategory::storage;
    // The title depends on the event's category alone; no path is set here.
    EXPECT_EQ(EventContext::pathTitle(event), "Folder path");
    event.category = EventCategory::files;
    EXPECT_EQ(EventContext::pathTitle(event), "Path");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
