/*
 * Several small histories turn successive readings into activity records, and these tests feed
 * them dated readings and compare the results. Low power mode and Bluetooth power answer with a
 * record directly from receive. Battery and Wi-Fi link go through a settling delay: receive tells
 * whether the reading altered anything, and a later settle hands out what has held long enough.
 * The sleep history records each notification and joins a wake to the sleep before it. Each
 * history keeps state between calls, so the order of calls matters.
 */
#include "core/activity/BatteryHistory.h"
#include "core/activity/BluetoothPowerHistory.h"
#include "core/activity/LowPowerModeHistory.h"
#include "core/activity/SettledTransition.h"
#include "core/activity/SleepHistory.h"
#include "core/activity/WiFiLinkHistory.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;

TEST(FirstReadingTest, EveryHistoryTakesItsFirstReadingAsAStartingPoint) {
    // Immediate histories store the first reading and answer nothing.
    LowPowerModeHistory lowPower;
    EXPECT_EQ(lowPower.receive(true, Date(0)), std::nullopt);
    BluetoothPowerHistory bluetooth;
    EXPECT_EQ(bluetooth.receive(false, Date(0)), std::nullopt);

    // Settling histories start a fresh tracker with the first reading as its baseline, answer
    // true, and never report it, however long it holds.
    BatteryHistory battery;
    EXPECT_TRUE(battery.receive(BatteryObservation::make(false, 50), Date(0)));
    // The battery history answers with a collection, because one settle may yield several records,
    // so "nothing" is an empty collection here and not an empty optional.
    EXPECT_TRUE(battery.settle(Date(100)).empty());
    WiFiLinkHistory link;
    EXPECT_TRUE(link.receive(true, Date(0)));
    EXPECT_EQ(link.settle(Date(100)), std::nullopt);

    // A tracker built without a baseline makes its first value a candidate, so a change within
    // the first delay is absorbed into the starting point.
    SettledTransition<bool> tracker(2.0);
    tracker.receive(true, Date(0));
    tracker.receive(false, Date(1));
    // Asking at 3 is exactly two seconds after false was seen at 1, so false silently becomes the
    // baseline. The true received at 10 further down is a change because of this.
    EXPECT_EQ(tracker.settle(Date(3)), std::nullopt);

    // The second, differing reading is a change for all of them.
    EXPECT_TRUE(lowPower.receive(false, Date(10)));
    EXPECT_TRUE(bluetooth.receive(true, Date(10)));
    EXPECT_TRUE(battery.receive(BatteryObservation::make(true, 50, true), Date(10)));
    EXPECT_EQ(battery.settle(Date(12)).size(), 1u);
    EXPECT_TRUE(link.receive(false, Date(10)));
    EXPECT_TRUE(link.settle(Date(12)));
    tracker.receive(true, Date(10));
    EXPECT_TRUE(tracker.settle(Date(12)));
}

TEST(LowPowerModeHistoryTest, RecordsEveryChangeAtOnceAfterTheStartingPoint) {
    LowPowerModeHistory history;
    EXPECT_EQ(history.receive(true, Date(1)), std::nullopt);
    // A repeated value is not a change and yields no record.
    EXPECT_EQ(history.receive(true, Date(2)), std::nullopt);

    const auto off = history.receive(false, Date(3));
    ASSERT_TRUE(off);
    // The history chooses the record's id, so the expected record borrows it; the comparison then
    // covers the other fields, including those that must stay empty.
    auto expected = SystemActivity::make(off->id, Date(3), Kind::lowPowerModeChanged);
    expected.lowPowerModeEnabled = false;
    EXPECT_EQ(*off, expected);

    const auto on = history.receive(true, Date(4));
    ASSERT_TRUE(on);
    EXPECT_EQ(on->lowPowerModeEnabled, true);
    // Records must not share an id, even when they come from the same history.
    EXPECT_NE(on->id, off->id);
    EXPECT_EQ(history.receive(true, Date(5)), std::nullopt);
}

TEST(LowPowerModeHistoryTest, AChangeMissedAcrossAResetIsNeverRecorded) {
    LowPowerModeHistory history;
    history.receive(false, Date(1));
    history.reset();
    // Without the reset, going from false to true would give a record here. The reset forgets the
    // false, so true becomes the new starting point, and the false that follows is compared with
    // it.
    EXPECT_EQ(history.receive(true, Date(2)), std::nullopt);
    EXPECT_TRUE(history.receive(false, Date(3)));
}

// An absent reading wipes the remembered value instead of being skipped: in on, absent, off, the
// off has nothing to be compared with and is not recorded.
TEST(BluetoothPowerHistoryTest, RecordsOnlyChangesBetweenTwoPresentReadings) {
    const std::optional<bool> absent;
    const struct {
        const char* situation;
        std::vector<std::optional<bool>> readings;
        // Index of the reading that yields the one record, if any.
        std::optional<std::size_t> recordedAt;
    } cases[] = {
        {"on, on, off: the power-off is recorded", {true, true, false}, 2},
        {"an absent reading breaks the chain", {true, absent, false}, std::nullopt},
        {"the first reading is only a starting point", {false}, std::nullopt},
        {"off then on", {false, true}, 1},
        {"after an absent reading, the next two present ones", {absent, true, false}, 2},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        BluetoothPowerHistory history;
        for (std::size_t index = 0; index < testCase.readings.size(); ++index) {
            // The index doubles as the time, so a record expected at index 2 must be dated 2.
            const auto record = history.receive(testCase.readings[index], Date(double(index)));
            // An empty optional equals no index, so in cases without a record each reading takes
            // the else branch and must yield nothing.
            if (testCase.recordedAt == index) {
                // Has to stop the test on failure, because the record is dereferenced right after.
                ASSERT_TRUE(record);
                auto expected = SystemActivity::make(record->id, Date(double(index)),
                                                     Kind::bluetoothPowerChanged);
                expected.bluetoothPoweredOn = testCase.readings[index];
                EXPECT_EQ(*record, expected);
            } else {
                EXPECT_EQ(record, std::nullopt) << index;
            }
        }
    }
}

TEST(BluetoothPowerHistoryTest, AResetMakesTheNextReadingAStartingPoint) {
    BluetoothPowerHistory history;
    history.receive(false, Date(1));
    history.reset();
    EXPECT_EQ(history.receive(true, Date(2)), std::nullopt);
}

TEST(WiFiLinkHistoryTest, RecordsALinkStateThatHeldForTwoSecondsDatedWhenFirstSeen) {
    WiFiLinkHistory history;
    EXPECT_TRUE(history.receive(true, Date(0)));
    EXPECT_EQ(history.settle(Date(5)), std::nullopt);

    EXPECT_TRUE(history.receive(false, Date(10)));
    // The repeat answers false as it alters nothing, and it must not move the first-seen time: at
    // 12.0 two seconds have passed since 10 but just one since 11.
    EXPECT_FALSE(history.receive(false, Date(11)));
    EXPECT_EQ(history.settle(Date(11.9)), std::nullopt);
    const auto record = history.settle(Date(12.0));
    ASSERT_TRUE(record);
    // The record is dated 10, when the link loss was first seen, and not 12, when it settled.
    auto expected = SystemActivity::make(record->id, Date(10), Kind::wifiChanged);
    expected.wifiConnected = false;
    EXPECT_EQ(*record, expected);
    EXPECT_EQ(history.settle(Date(20)), std::nullopt);
}

TEST(WiFiLinkHistoryTest, AReturnToTheSettledStateCancelsThePendingChange) {
    WiFiLinkHistory history;
    history.receive(true, Date(0));
    history.receive(false, Date(10));
    // Answers true although the value equals the baseline, because dropping the pending change is
    // itself an alteration.
    EXPECT_TRUE(history.receive(true, Date(11)));
    // By now the loss seen at 10 would be five seconds old, so a pending change left in place
    // would be reported here.
    EXPECT_EQ(history.settle(Date(15)), std::nullopt);
}

TEST(WiFiLinkHistoryTest, AnAbsentReadingEmptiesTheHistory) {
    WiFiLinkHistory history;
    // The answer tells whether there was anything to empty: false on a new history, true once
    // values are held, and false again when repeated.
    EXPECT_FALSE(history.receive(std::nullopt, Date(0)));
    history.receive(true, Date(1));
    history.receive(false, Date(2));
    EXPECT_TRUE(history.receive(std::nullopt, Date(3)));
    EXPECT_FALSE(history.receive(std::nullopt, Date(4)));
    // The false seen at 2 was still pending when the absent reading came. It is discarded with the
    // baseline, or it would settle here.
    EXPECT_EQ(history.settle(Date(10)), std::nullopt);

    // The next reading is a new starting point, not a change from the last one.
    EXPECT_TRUE(history.receive(true, Date(20)));
    EXPECT_EQ(history.settle(Date(30)), std::nullopt);
    // A reset has the same effect as an absent reading: the false at 40 is a starting point, not a
    // change from the true at 20.
    history.reset();
    history.receive(false, Date(40));
    EXPECT_EQ(history.settle(Date(50)), std::nullopt);
}

// A second sleep notification does not replace the open one, so with sleeps at 100 and 130 the
// interval starts at 100 and keeps the reading taken then. A wake at 90 before a sleep at 100
// gives no interval instead of a negative one, while equal times give an interval of zero length.
// A missing reading at sleep does not prevent the interval.
TEST(SleepHistoryTest, PairsEachWakeWithTheFirstUnansweredSleep) {
    const auto atSleep = BatteryObservation::make(false, 80);
    const auto atWake = BatteryObservation::make(true, 70, true);
    const struct {
        const char* situation;
        // Sleep notifications before the wake, with their readings.
        std::vector<std::pair<double, std::optional<BatteryObservation>>> sleeps;
        double wake;
        std::optional<ObservedSession> interval;
    } cases[] = {
        {"a wake with no sleep before it", {}, 400, std::nullopt},
        {"two sleeps: the interval runs from the first",
         {{100, atSleep}, {130, std::nullopt}},
         400,
         ObservedSession{Date(100), Date(400), atSleep, atWake}},
        {"a wake dated before the sleep gets no interval", {{100, atSleep}}, 90, std::nullopt},
        {"a wake at the sleep's own time",
         {{100, atSleep}},
         100,
         ObservedSession{Date(100), Date(100), atSleep, atWake}},
        {"no reading at sleep",
         {{100, std::nullopt}},
         160,
         ObservedSession{Date(100), Date(160), std::nullopt, atWake}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        SleepHistory history;
        for (const auto& [time, reading] : testCase.sleeps) {
            // Each sleep gets its own record with its own reading, even when an earlier sleep is
            // still open; the expected record carries no interval.
            const auto record = history.receive(Kind::sleepRequested, Date(time), reading);
            auto expected = SystemActivity::make(record.id, Date(time), Kind::sleepRequested);
            expected.powerObservation = reading;
            EXPECT_EQ(record, expected);
        }
        // The wake record carries its own reading whether or not an interval is attached. The
        // extra wake at 1000 below is later than each sleep in the table, so a start left open
        // would show up as an interval there.
        const auto wake = history.receive(Kind::woke, Date(testCase.wake), atWake);
        auto expected = SystemActivity::make(wake.id, Date(testCase.wake), Kind::woke);
        expected.powerObservation = atWake;
        expected.observedSession = testCase.interval;
        EXPECT_EQ(wake, expected);

        // Every wake closes the start, with or without an interval.
        EXPECT_EQ(history.receive(Kind::woke, Date(1000), std::nullopt).observedSession,
                  std::nullopt);
    }
}

TEST(SleepHistoryTest, AResetForgetsTheOpenSleepAndOtherKindsLeaveItAlone) {
    SleepHistory history;
    history.receive(Kind::sleepRequested, Date(100), std::nullopt);
    // A power-off request is recorded but must neither close nor replace the sleep opened at 100;
    // the wake at 120 still pairs with it.
    const auto other = history.receive(Kind::powerOffRequested, Date(110), std::nullopt);
    EXPECT_EQ(other.kind, Kind::powerOffRequested);
    EXPECT_EQ(history.receive(Kind::woke, Date(120), std::nullopt).observedSession,
              ObservedSession::make(Date(100), Date(120)));

    history.receive(Kind::sleepRequested, Date(200), std::nullopt);
    // Drops the sleep opened at 200, so the wake at 300 is treated as one with no sleep before it.
    history.reset();
    EXPECT_EQ(history.receive(Kind::woke, Date(300), std::nullopt).observedSession, std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
