/*
 * Checks how NamedWiFiHistory turns Wi-Fi observations into change records after a delay.
 * receive() compares an observation with a settled baseline and returns true when a new wait is
 * needed; settle() is called later and gives at most one record once the change has lasted two
 * seconds. The dates are plain numbers passed in by the tests, so no real time passes.
 */
#include "core/activity/NamedWiFiHistory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

WiFiContext named(const std::string& name, std::int64_t channel = 6) {
    return WiFiContext{.networkName = name, .channel = channel};
}

// A missing context is a valid input here: it stands for a connection whose network details are
// unknown, which differs from being disconnected.
WiFiObservation connected(std::optional<WiFiContext> context) {
    return WiFiObservation{true, std::move(context)};
}

WiFiObservation disconnected() {
    return WiFiObservation{false, std::nullopt};
}

// A history settled on `baseline` at time 0.
NamedWiFiHistory settledOn(const WiFiObservation& baseline) {
    // The first observation sets the baseline and asks for no wait, so the returned history has
    // nothing pending.
    NamedWiFiHistory history;
    EXPECT_FALSE(history.receive(baseline, Date(0)));
    return history;
}

TEST(NamedWiFiHistoryTest, TheFirstObservationIsOnlyAStartingPoint) {
    NamedWiFiHistory history;
    EXPECT_FALSE(history.receive(connected(named("A")), Date(0)));
    // Even long after the delay there is nothing to report, because no earlier state exists to
    // compare with.
    EXPECT_EQ(history.settle(Date(100)), std::nullopt);
}

TEST(NamedWiFiHistoryTest, SettledChangesCarryTheContextsOfBothSides) {
    // The two contexts are what the record must hold. On leaving A both are A, since a
    // disconnected observation has no details of its own; on joining from nothing the previous one
    // is absent.
    struct Case {
        const char* what;
        WiFiObservation before;
        WiFiObservation after;
        bool connectedAfter;
        std::optional<WiFiContext> context;
        std::optional<WiFiContext> previous;
    };
    const Case cases[] = {
        {"switch from A to B", connected(named("A")), connected(named("B")), true, named("B"),
         named("A")},
        {"leaving A keeps A's details", connected(named("A")), disconnected(), false, named("A"),
         named("A")},
        {"joining A from nothing", disconnected(), connected(named("A")), true, named("A"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedWiFiHistory history = settledOn(c.before);
        EXPECT_TRUE(history.receive(c.after, Date(10)));
        // The change was seen at 10, so 1.9 seconds are too short and 12 is the first moment that
        // counts: the limit itself is included.
        EXPECT_EQ(history.settle(Date(11.9)), std::nullopt);
        const auto record = history.settle(Date(12));
        ASSERT_TRUE(record);
        // The record is dated 10, when the change was observed, not 12, when it settled.
        auto expected =
            SystemActivity::make(record->id, Date(10), SystemActivity::Kind::wifiChanged);
        expected.wifiConnected = c.connectedAfter;
        expected.wifiContext = c.context;
        expected.previousWiFi = c.previous;
        EXPECT_EQ(*record, expected);
        // Settling hands the record out once; a later call finds nothing pending.
        EXPECT_EQ(history.settle(Date(20)), std::nullopt);
    }
}

TEST(NamedWiFiHistoryTest, ANameAppearingWhileConnectedRebaselinesWithoutARecord) {
    // This baseline is connected but has only a band. A name showing up afterwards may be the same
    // network, so it replaces the baseline instead of counting as a switch.
    NamedWiFiHistory history = settledOn(connected(WiFiContext{.band = "5 GHz"}));
    EXPECT_FALSE(history.receive(connected(named("A")), Date(10)));
    EXPECT_EQ(history.settle(Date(20)), std::nullopt);

    // A is the new baseline: a switch to B reports A as the network before.
    EXPECT_TRUE(history.receive(connected(named("B")), Date(30)));
    const auto record = history.settle(Date(32));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->previousWiFi, named("A"));
}

TEST(NamedWiFiHistoryTest, ANameVanishingWhileConnectedDropsThePendingChange) {
    NamedWiFiHistory history = settledOn(connected(named("A")));
    EXPECT_TRUE(history.receive(connected(named("B")), Date(10)));
    // With the name gone the history can no longer tell whether the move to B held, so the pending
    // change is dropped and no wait is asked for.
    EXPECT_FALSE(history.receive(connected(std::nullopt), Date(11)));
    EXPECT_EQ(history.settle(Date(20)), std::nullopt);
}

// Two observations of the same name are equal even when the channel differs. The second one at
// channel 11 is ignored, and the record made on leaving still shows channel 6.
TEST(NamedWiFiHistoryTest, AnEqualObservationKeepsTheFirstDetails) {
    NamedWiFiHistory history = settledOn(connected(named("A", 6)));
    EXPECT_FALSE(history.receive(connected(named("A", 11)), Date(5)));

    EXPECT_TRUE(history.receive(disconnected(), Date(10)));
    const auto record = history.settle(Date(12));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->wifiContext, named("A", 6));
}

TEST(NamedWiFiHistoryTest, AReturnToTheBaselineWithinTheDelayRecordsNothing) {
    NamedWiFiHistory history = settledOn(connected(named("A")));
    EXPECT_TRUE(history.receive(connected(named("B")), Date(10)));
    // Going back also asks for a wait, since the observation differs from the pending one. At 13
    // the two seconds from 11 are over, but the state equals the baseline, so no record is made.
    EXPECT_TRUE(history.receive(connected(named("A")), Date(11)));
    EXPECT_EQ(history.settle(Date(12)), std::nullopt);
    EXPECT_EQ(history.settle(Date(13)), std::nullopt);
}

TEST(NamedWiFiHistoryTest, AnAbsentObservationDropsEverythingAndAsksForANewWait) {
    NamedWiFiHistory history = settledOn(connected(named("A")));
    EXPECT_TRUE(history.receive(disconnected(), Date(10)));
    // nullopt means that nothing could be observed, unlike a disconnected observation. It clears
    // both the pending disconnection and the baseline A, and still returns true.
    EXPECT_TRUE(history.receive(std::nullopt, Date(11)));
    EXPECT_EQ(history.settle(Date(20)), std::nullopt);

    // The next observation is a new starting point.
    EXPECT_FALSE(history.receive(connected(named("B")), Date(30)));
    EXPECT_EQ(history.settle(Date(40)), std::nullopt);
}

TEST(NamedWiFiHistoryTest, ResetMakesTheNextObservationAStartingPoint) {
    NamedWiFiHistory history = settledOn(connected(named("A")));
    EXPECT_TRUE(history.receive(connected(named("B")), Date(10)));
    // The reset discards the pending switch to B together with the baseline, so the disconnection
    // at 30 is not compared with anything.
    history.reset();
    EXPECT_EQ(history.settle(Date(20)), std::nullopt);
    EXPECT_FALSE(history.receive(disconnected(), Date(30)));
    EXPECT_EQ(history.settle(Date(40)), std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
