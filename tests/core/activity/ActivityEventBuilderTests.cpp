/*
 * Checks how records of system activity become timeline events, first one record at a time through
 * event(), then whole lists through ActivityEventBuilder::build. The helpers make records with a
 * small number hidden in the identifier, and numbersOf reads those numbers back, so a test can
 * state which records survived and in what order. The builder leaves out power off records, and
 * network changes that only repeat a Wi-Fi link change close in time.
 */
#include "ActivitySamples.h"

#include "core/activity/ActivityEventBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;
using Availability = NetworkConnectionState::Availability;
using Interface = NetworkConnectionState::Interface;

// Records get distinct, recognisable identifiers from their number.
SystemActivity record(int number, Kind kind, double time,
                      const std::function<void(SystemActivity&)>& fill = {}) {
    Uuid id;
    id.bytes[15] = static_cast<std::uint8_t>(number);
    auto activity = SystemActivity::make(id, Date(time), kind);
    if (fill) {
        fill(activity);
    }
    return activity;
}

// Leaving out the interfaces gives a state with none, which the builder treats differently from
// one on Wi-Fi.
NetworkConnectionState state(Availability availability, std::set<Interface> interfaces = {}) {
    return NetworkConnectionState::make(availability, std::move(interfaces));
}

SystemActivity network(int number, double time, NetworkConnectionState before,
                       NetworkConnectionState after) {
    return record(number, Kind::networkChanged, time, [&](auto& r) {
        r.networkChange = NetworkConnectionChange{before, after};
    });
}

// The plainest change that a link coming up repeats: from unavailable to available, on Wi-Fi
// alone.
SystemActivity wifiCameUp(int number, double time) {
    return network(number, time, state(Availability::unavailable),
                   state(Availability::available, {Interface::wifi}));
}

// An empty flag makes a Wi-Fi record that doesn't say which way the link went.
SystemActivity link(int number, double time, std::optional<bool> connected) {
    return record(number, Kind::wifiChanged, time, [&](auto& r) { r.wifiConnected = connected; });
}

// Reads the record each event carries without checking for it, so it is meant for events built
// from system activity.
std::vector<int> numbersOf(const std::vector<Event>& events) {
    std::vector<int> numbers;
    for (const Event& event : events) {
        numbers.push_back(event.systemActivity->id.bytes[15]);
    }
    return numbers;
}

TEST(ActivityEvent, CarriesTheRecordWhole) {
    auto mounted = record(7, Kind::volumeChanged, 500.25, [](auto& r) {
        r.environmentActivity = EnvironmentActivity::make("Backup", "/Volumes/Backup", true);
    });
    // Replaces the numbered identifier with a full one in lower case, to show that the event's
    // identifier is written in upper case after its prefix.
    mounted.id = *Uuid::parse("0e6a2bb1-9d0c-4c4f-8f3b-7a5c5e2f1d00");
    const Event event = mounted.event();
    EXPECT_EQ(event.id, "activity-0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D00");
    EXPECT_EQ(event.timestamp, Date(500.25));
    // The interval starts at the event's own time: a record is a moment, not a span between two
    // snapshots.
    EXPECT_EQ(event.intervalStart, Date(500.25));
    EXPECT_EQ(event.title, "Backup Mounted");
    EXPECT_EQ(event.subtitle, "Recorded while Kestrune was running");
    EXPECT_EQ(event.category, EventCategory::system);
    EXPECT_EQ(event.importance, Importance::prominent);
    EXPECT_TRUE(event.changes.empty());
    EXPECT_EQ(event.path, "/Volumes/Backup");
    EXPECT_EQ(event.identifier, std::nullopt);
    EXPECT_EQ(event.appID, std::nullopt);
    EXPECT_EQ(event.symbol, "externaldrive");
    EXPECT_EQ(event.volumeContext, std::nullopt);
    EXPECT_EQ(event.systemActivity, mounted);
    EXPECT_EQ(event.memory, std::nullopt);
    // Without a volume in the record there is no path, rather than an empty one.
    EXPECT_EQ(record(1, Kind::woke, 0).event().path, std::nullopt);
}

// The cases without a payload matter most: a network or Wi-Fi record that doesn't say it is
// connected gets the symbol for being down, and a battery record without an activity gets the
// plain battery.
TEST(ActivityEvent, SymbolAndCategoryByKind) {
    // Makes the fill function for a Wi-Fi record whose link is up or down; the value is captured
    // by copy because the function is used after this call returns.
    const auto on = [](bool value) {
        return [value](SystemActivity& r) { r.wifiConnected = value; };
    };
    const struct {
        const char* situation;
        SystemActivity record;
        const char* symbol;
        EventCategory category;
    } cases[] = {
        {"sleep", record(1, Kind::sleepRequested, 0), "moon.zzz", EventCategory::system},
        {"wake", record(1, Kind::woke, 0), "sun.max", EventCategory::system},
        {"power off", record(1, Kind::powerOffRequested, 0), "power", EventCategory::system},
        {"volume", record(1, Kind::volumeChanged, 0), "externaldrive", EventCategory::system},
        {"display", record(1, Kind::displayChanged, 0), "display", EventCategory::system},
        {"thermal", record(1, Kind::thermalChanged, 0), "thermometer.medium",
         EventCategory::system},
        {"network up", wifiCameUp(1, 0), "network", EventCategory::networking},
        {"network down",
         network(1, 0, state(Availability::available, {Interface::wifi}),
                 state(Availability::unavailable)),
         "wifi.slash", EventCategory::networking},
        {"network without payload", record(1, Kind::networkChanged, 0), "wifi.slash",
         EventCategory::networking},
        {"bluetooth device", record(1, Kind::bluetoothChanged, 0),
         "antenna.radiowaves.left.and.right", EventCategory::networking},
        {"bluetooth power", record(1, Kind::bluetoothPowerChanged, 0),
         "antenna.radiowaves.left.and.right", EventCategory::networking},
        {"wifi up", record(1, Kind::wifiChanged, 0, on(true)), "wifi", EventCategory::networking},
        {"wifi down", record(1, Kind::wifiChanged, 0, on(false)), "wifi.slash",
         EventCategory::networking},
        {"wifi unknown", record(1, Kind::wifiChanged, 0), "wifi.slash", EventCategory::networking},
        {"power connected",
         record(1, Kind::batteryChanged, 0,
                [](auto& r) {
                    // Connecting power is the battery case with a symbol of its own; a low battery
                    // shares its symbol with a record that has no activity.
                    r.batteryActivity =
                        testing::batteryActivity(BatteryActivity::Kind::powerConnected);
                }),
         "powerplug", EventCategory::system},
        {"battery low",
         record(1, Kind::batteryChanged, 0,
                [](auto& r) {
                    r.batteryActivity = testing::batteryActivity(BatteryActivity::Kind::low);
                }),
         "battery.50percent", EventCategory::system},
        {"battery without payload", record(1, Kind::batteryChanged, 0), "battery.50percent",
         EventCategory::system},
        {"low power mode", record(1, Kind::lowPowerModeChanged, 0), "leaf", EventCategory::system},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since the checks are the same lines for the whole
        // table.
        SCOPED_TRACE(c.situation);
        const Event event = c.record.event();
        EXPECT_EQ(event.symbol, c.symbol);
        EXPECT_EQ(event.category, c.category);
        EXPECT_EQ(event.importance, Importance::prominent);
    }
}

// event() does give a power off record a title and symbol; it is build() that leaves it out, so a
// list of nothing else comes back empty.
TEST(ActivityEventBuilder, DropsPowerOffRecordsAndKeepsOrder) {
    EXPECT_TRUE(ActivityEventBuilder::build({}).empty());
    EXPECT_TRUE(ActivityEventBuilder::build({record(1, Kind::powerOffRequested, 0)}).empty());
    // Never sorted: equal and decreasing timestamps keep the input order.
    const auto events = ActivityEventBuilder::build(
        {record(1, Kind::woke, 50), record(2, Kind::sleepRequested, 50),
         record(3, Kind::powerOffRequested, 50), record(4, Kind::lowPowerModeChanged, 10)});
    // Record 4 is 40 seconds older than the others and still comes last, and records 1 and 2 share
    // a time and keep their places.
    EXPECT_EQ(numbersOf(events), (std::vector<int>{1, 2, 4}));
}

// A network change is dropped when one side is available and the other is not, the available side
// is on Wi-Fi alone, and a link record going the same way lies at most 5 seconds before or after.
// Each case breaks one condition or sits on its edge: links at 105 and 95 match a change at 100,
// one at 105.01 does not.
TEST(ActivityEventBuilder, DropsNetworkChangesThatRepeatAWiFiLinkChange) {
    const auto upOnWiFi = state(Availability::available, {Interface::wifi});
    // The kept numbers are those of the records left, in input order. With links at 10, 200 and
    // 102, the change at 100 goes because of the last one, so the search can't stop at the first
    // link or the first that fails. A link at 102 is 2 seconds from changes at 100 and 104 and
    // removes both. A time that is not a number fails every comparison, so its record stays.
    const struct {
        const char* situation;
        std::vector<SystemActivity> records;
        std::vector<int> kept;
    } cases[] = {
        {"link up 4 s later", {wifiCameUp(1, 100), link(2, 104, true)}, {2}},
        {"link up exactly 5 s later", {wifiCameUp(1, 100), link(2, 105, true)}, {2}},
        {"link up 5.01 s later", {wifiCameUp(1, 100), link(2, 105.01, true)}, {1, 2}},
        {"link up 4 s earlier", {link(2, 96, true), wifiCameUp(1, 100)}, {2}},
        {"link up exactly 5 s earlier", {link(2, 95, true), wifiCameUp(1, 100)}, {2}},
        {"same moment", {wifiCameUp(1, 100), link(2, 100, true)}, {2}},
        {"link went the other way", {wifiCameUp(1, 100), link(2, 101, false)}, {1, 2}},
        {"path and link went down",
         {network(1, 100, upOnWiFi, state(Availability::connectionRequired)), link(2, 103, false)},
         {2}},
        {"available side on Wi-Fi and Ethernet",
         {network(1, 100, state(Availability::unavailable),
                  state(Availability::available, {Interface::wifi, Interface::ethernet})),
          link(2, 100, true)},
         {1, 2}},
        {"available side without interfaces",
         {network(1, 100, state(Availability::unavailable), state(Availability::available)),
          link(2, 100, true)},
         {1, 2}},
        {"available on both sides",
         {network(1, 100, state(Availability::available, {Interface::ethernet}), upOnWiFi),
          link(2, 100, true)},
         {1, 2}},
        {"neither side available",
         {network(1, 100, state(Availability::unavailable),
                  state(Availability::connectionRequired)),
          link(2, 100, false)},
         {1, 2}},
        {"no link records", {wifiCameUp(1, 100)}, {1}},
        {"link record without a link flag is no link record",
         {wifiCameUp(1, 100), link(2, 100, std::nullopt)},
         {1, 2}},
        {"network record without a change",
         {record(1, Kind::networkChanged, 100), link(2, 100, true)},
         {1, 2}},
        {"a far-off link record does not hide a near one",
         {link(2, 10, true), wifiCameUp(1, 100), link(3, 200, false), link(4, 102, true)},
         {2, 3, 4}},
        {"one link record matches several network records",
         {wifiCameUp(1, 100), link(2, 102, true), wifiCameUp(3, 104)},
         {2}},
        {"timestamp that is not a number never matches",
         {wifiCameUp(1, std::nan("")), link(2, 100, true)},
         {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // Compares numbers instead of whole events, so a failure prints which records were kept or
        // lost.
        EXPECT_EQ(numbersOf(ActivityEventBuilder::build(c.records)), c.kept);
    }
}

TEST(ActivityEventBuilder, OnlyNetworkRecordsAreMatchedAgainstLinks) {
    // A Wi-Fi link record near another link record, and a non-network record carrying a
    // Wi-Fi-only change, are never dropped.
    auto odd = record(1, Kind::woke, 100, [](auto& r) {
        // The same change wifiCameUp carries, on a record of another kind. With a link up at the
        // same moment it would be dropped if the builder looked at the payload and not at the
        // kind.
        r.networkChange = NetworkConnectionChange{
            state(Availability::unavailable), state(Availability::available, {Interface::wifi})};
    });
    // Records 2 and 3 are links at the same moment going the same way, and both stay: a link
    // record is what others are matched against.
    EXPECT_EQ(numbersOf(ActivityEventBuilder::build({odd, link(2, 100, true), link(3, 100, true)})),
              (std::vector<int>{1, 2, 3}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
