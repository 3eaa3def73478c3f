/*
 * Drives the link monitor with scripted link lists, network details and a manual clock, and checks
 * which changes become records. The first reading after a start is the starting point. A later
 * announcement leads to a new reading, and a differing observation has to last two seconds before
 * it is recorded with the date it was first seen. Link announcements act at once, while announced
 * details wait in the Qt event queue until deliver() runs. Several tests show readings that
 * replace the starting point and so record nothing.
 */
#include "app/activity/WiFiLinkMonitor.h"

#include "app/activity/WiFiDetailsProvider.h"
#include "core/activity/SystemActivity.h"
#include "support/ManualDelays.h"
#include "support/MemoryPreferences.h"
#include "support/ScriptedLocationPermission.h"
#include "support/ScriptedWiFiDetails.h"
#include "support/ScriptedWiFiLinks.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Links = std::vector<WiFiLinkState>;

WiFiLinkState up(const std::string& name) {
    return {name, true};
}
WiFiLinkState down(const std::string& name) {
    return {name, false};
}
// No value means that the state could not be told, which the monitor treats differently from down.
WiFiLinkState unknown(const std::string& name) {
    return {name, std::nullopt};
}

// The frequency is fixed at 5180 MHz, which is channel (5180 - 5000) / 5 = 36 in the 5 GHz band.
// context() below spells out the same result, so change both together.
WiFiReading network(const std::string& interfaceName, const std::optional<std::string>& ssid) {
    return WiFiReading{.interfaceName = interfaceName, .ssid = ssid, .frequencyMHz = 5180};
}

WiFiContext context(const std::optional<std::string>& name) {
    return WiFiContext{.networkName = name, .band = "5 GHz", .channel = 36};
}

class WiFiLinkMonitorTest : public ::testing::Test {
protected:
    // Names are readable from the outset: the permission is granted here and the switch is stored
    // as on. The details are attached before any start, because start() is what begins watching
    // them.
    WiFiLinkMonitorTest() {
        location.currentStatus = LocationPermission::authorized;
        details.readings["wlan0"] = network("wlan0", "Home");
        details.readings["wlan1"] = network("wlan1", "Office");
        monitor.setDetails(&provider);
    }

    // Puts the list in place before starting, since the monitor takes its starting point from it.
    // The parameter hides the member of the same name, hence this->. Earlier records are kept, so
    // a test that starts again may have to clear them.
    bool start(std::optional<Links> links) {
        this->links.links = std::move(links);
        return monitor.start([this](const SystemActivity& record) { records.push_back(record); });
    }

    // Lets queued announcements run.
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    // The members are built in this order: the delays need the clock, the provider needs the three
    // above it, and the monitor comes after the objects it is given.
    ManualClock clock{Date(1000), 50};
    ManualDelays delays{clock};
    ScriptedWiFiLinks links;
    ScriptedWiFiDetails details;
    ScriptedLocationPermission location;
    MemoryPreferences preferences{{{WiFiDetailsProvider::namesKey, PreferenceValue{true}}}};
    WiFiDetailsProvider provider{preferences, location, details};
    WiFiLinkMonitor monitor{links, clock, delays};
    std::vector<SystemActivity> records;
};

TEST_F(WiFiLinkMonitorTest, RecordsALeftNetworkTwoSecondsAfterTheChangeDatedWhenSeen) {
    ASSERT_TRUE(start(Links{up("wlan0")}));
    delays.advance(10);
    EXPECT_TRUE(records.empty());
    // Reading the starting point must not even leave a wait behind.
    EXPECT_EQ(delays.pendingWaits(), 0u);

    links.announce(Links{down("wlan0")});
    // Taken before the clock moves on, to show that the record has the date of the change and not
    // that of its confirmation two seconds later.
    const Date seen = clock.now();
    delays.advance(1.9);
    EXPECT_TRUE(records.empty());
    delays.advance(0.1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, SystemActivity::Kind::wifiChanged);
    EXPECT_EQ(records[0].timestamp, seen);
    EXPECT_EQ(records[0].wifiConnected, false);
    // The link is down, so the record describes the network that was left, both as its context and
    // as the previous one.
    EXPECT_EQ(records[0].wifiContext, context("Home"));
    EXPECT_EQ(records[0].previousWiFi, context("Home"));
}

TEST_F(WiFiLinkMonitorTest, CombinesTheInterfacesIntoOneObservation) {
    struct Case {
        const char* what;
        Links before;
        std::optional<Links> after;
        std::optional<bool> connected; // absent: nothing recorded
        std::optional<std::string> name;
    };
    // One interface that is up makes the whole observation up, and with several up the last one
    // gives the name: wlan0 is "Home" and wlan1 "Office", so "Office" is expected. Without one
    // that is up, a single unknown makes it absent. Down needs at least one interface and all of
    // them down.
    const Case cases[] = {
        {"one up, one down", Links{down("wlan0"), down("wlan1")}, Links{up("wlan0"), down("wlan1")},
         true, "Home"},
        {"the last up interface gives the details", Links{down("wlan0")},
         Links{up("wlan0"), up("wlan1")}, true, "Office"},
        {"up wins over unknown", Links{down("wlan0")}, Links{unknown("wlan0"), up("wlan1")}, true,
         "Office"},
        {"every interface down", Links{up("wlan0")}, Links{down("wlan0"), down("wlan1")}, false,
         "Home"},
        {"down and unknown is absent", Links{up("wlan0")}, Links{down("wlan0"), unknown("wlan1")},
         std::nullopt, std::nullopt},
        {"no Wi-Fi interface is absent", Links{up("wlan0")}, Links{}, std::nullopt, std::nullopt},
        {"an unreadable list records nothing", Links{up("wlan0")}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records.clear();
        // Starting the same monitor again gives each row its own starting point, so a row does not
        // depend on the one before.
        ASSERT_TRUE(start(c.before));
        links.announce(c.after);
        if (!c.connected) {
            // An absent observation must not begin a wait, which is stricter than recording
            // nothing in the end.
            EXPECT_EQ(delays.pendingWaits(), 0u);
        }
        delays.advance(2);
        if (!c.connected) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].wifiConnected, c.connected);
        EXPECT_EQ(records[0].wifiContext, context(c.name));
    }
}

TEST_F(WiFiLinkMonitorTest, AShortFlapRecordsNothing) {
    ASSERT_TRUE(start(Links{up("wlan0")}));
    links.announce(Links{down("wlan0")});
    delays.advance(1);
    // The link is back after one of the two seconds, matching the starting point again, so the
    // wait for the down state must not finish.
    links.announce(Links{up("wlan0")});
    delays.advance(5);
    EXPECT_TRUE(records.empty());
}

TEST_F(WiFiLinkMonitorTest, LostAnnouncementsMakeTheReadingANewStartingPoint) {
    ASSERT_TRUE(start(Links{up("wlan0")}));
    // After a loss the changes in between are unknown, so down becomes the new starting point and
    // is not reported as a change.
    links.announce(Links{down("wlan0")}, /*lost=*/true);
    delays.advance(5);
    EXPECT_TRUE(records.empty());
}

TEST_F(WiFiLinkMonitorTest, ANetworkNameChangeTriggersAReading) {
    ASSERT_TRUE(start(Links{up("wlan0")}));
    details.announce(network("wlan0", "Cafe"));
    // The announcement is only queued so far; deliver() causes the reading that begins the wait.
    EXPECT_EQ(delays.pendingWaits(), 0u);
    deliver();
    const Date seen = clock.now();
    delays.advance(2);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].timestamp, seen);
    EXPECT_EQ(records[0].wifiConnected, true);
    EXPECT_EQ(records[0].wifiContext, context("Cafe"));
    EXPECT_EQ(records[0].previousWiFi, context("Home"));
}

TEST_F(WiFiLinkMonitorTest, ANameThatComesLateRebaselinesSoTheJoiningIsNotRecorded) {
    ASSERT_TRUE(start(Links{down("wlan0")}));
    // The interface comes up without a name, and the name follows after one second, while the wait
    // is still running.
    details.readings["wlan0"] = network("wlan0", std::nullopt);
    links.announce(Links{up("wlan0")});
    delays.advance(1);
    details.announce(network("wlan0", "Home"));
    deliver();
    delays.advance(5);
    EXPECT_TRUE(records.empty());

    // Named from the first reading on, the joining is recorded.
    ASSERT_TRUE(start(Links{down("wlan0")}));
    links.announce(Links{up("wlan0")});
    delays.advance(2);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wifiContext, context("Home"));
    // The starting point was down, so there is no earlier network to name.
    EXPECT_EQ(records[0].previousWiFi, std::nullopt);
}

TEST_F(WiFiLinkMonitorTest, StopDropsThePendingWaitAndLateAnnouncements) {
    ASSERT_TRUE(start(Links{up("wlan0")}));
    links.announce(Links{down("wlan0")});
    monitor.stop();
    EXPECT_FALSE(links.listening);
    EXPECT_FALSE(details.watching);
    const int reads = links.reads;
    // Emitted directly, as a signal that was already on its way when the monitor stopped. The read
    // count shows that it is ignored before any reading takes place.
    emit links.changed(false);
    details.announce(network("wlan0", "Cafe"));
    deliver();
    delays.advance(5);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(links.reads, reads);
}

TEST_F(WiFiLinkMonitorTest, StartingAgainBeginsFromANewStartingPoint) {
    ASSERT_TRUE(start(Links{up("wlan0")}));
    links.announce(Links{down("wlan0")});
    // The second start drops the wait for down and takes down as its starting point, so no change
    // is left to record.
    ASSERT_TRUE(start(Links{down("wlan0")}));
    EXPECT_EQ(links.starts, 2);
    delays.advance(5);
    EXPECT_TRUE(records.empty());
}

TEST_F(WiFiLinkMonitorTest, AFailedStartStopsAndRecordsNothing) {
    links.startable = false;
    EXPECT_FALSE(start(Links{up("wlan0")}));
    EXPECT_FALSE(monitor.started());
    // The links are not read when listening to them fails, and the details are not watched either.
    EXPECT_EQ(links.reads, 0);
    EXPECT_FALSE(details.watching);
}

TEST_F(WiFiLinkMonitorTest, RefreshingTheLinkMakesTheNextReadingAStartingPoint) {
    // Ties the switch to the monitor: setEnabled(false) below reports a change, which calls
    // refreshLink() while the down state is still waiting.
    provider.setChanged([this] { monitor.refreshLink(); });
    ASSERT_TRUE(start(Links{up("wlan0")}));
    links.announce(Links{down("wlan0")});
    provider.setEnabled(false);
    delays.advance(5);
    EXPECT_TRUE(records.empty());

    // Without names the contexts carry everything but the name.
    links.announce(Links{up("wlan0")});
    delays.advance(2);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wifiContext, context(std::nullopt));
}

TEST_F(WiFiLinkMonitorTest, WithoutDetailsObservationsCarryNoContext) {
    // The fixture's monitor is not started here, so the records come from this one alone. Without
    // setDetails() it has no source for a context.
    WiFiLinkMonitor bare(links, clock, delays);
    links.links = Links{up("wlan0")};
    ASSERT_TRUE(bare.start([this](const SystemActivity& record) { records.push_back(record); }));
    EXPECT_FALSE(details.watching);
    links.announce(Links{down("wlan0")});
    delays.advance(2);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wifiContext, std::nullopt);
    EXPECT_EQ(records[0].previousWiFi, std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
