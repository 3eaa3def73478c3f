/*
 * Drives BatteryActivityMonitor with fake power sources, low power mode, sleep events and time,
 * and collects the records it hands out. Battery readings run on other threads and come back
 * through the event loop, so a test first waits for the reading and only then moves the clock. The
 * first reading after a start or a wake is a starting point; a later battery change becomes a
 * record once it has held for two seconds. Low power changes are recorded at once, each with a
 * battery reading of its own.
 */
#include "app/activity/BatteryActivityMonitor.h"

#include "RecordKinds.h"
#include "app/platform/BackgroundWork.h"
#include "core/platform/Clock.h"
#include "support/FakeLowPowerMode.h"
#include "support/FakePowerSources.h"
#include "support/FakeSystemEvents.h"
#include "support/ManualDelays.h"
#include "support/MemoryPreferences.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;

// With a maximum of 100 the current capacity is the percentage itself. The battery charges
// whenever external power is there and is never full, so battery(false, 60) reads as
// BatteryObservation::make(false, 60, false, false).
PowerSourceDescription battery(bool externalPower, double percent) {
    return {{"Type", std::string("InternalBattery")},
            {"Is Present", true},
            {"Power Source State", std::string(externalPower ? "AC Power" : "Battery Power")},
            {"Current Capacity", percent},
            {"Max Capacity", 100.0},
            {"Is Charged", false},
            {"Is Charging", externalPower}};
}

class BatteryActivityMonitorTest : public ::testing::Test {
protected:
    BatteryActivityMonitorTest() {
        sources.setDescriptions({battery(false, 60)});
        monitor = make();
    }

    ~BatteryActivityMonitorTest() override {
        // The monitor goes first, so the waits that end below can no longer add a record.
        monitor.reset();
        // Ends the waits still pending, so none is left suspended.
        delays.advance(60);
    }

    // Works on the fixture's own preferences and fakes, so a second monitor sees what was stored
    // before it was made.
    std::unique_ptr<BatteryActivityMonitor> make() {
        return std::make_unique<BatteryActivityMonitor>(preferences, events, sources, lowPower,
                                                        clock, delays);
    }

    // Does what makes the monitor read the power sources, then waits until it has used that
    // many readings. The reads run on other threads.
    template <class Action> void reading(Action action, int count = 1) {
        // The spy must exist before the action runs, or a signal sent during the action would be
        // missed.
        QSignalSpy taken(monitor.get(), &BatteryActivityMonitor::readingTaken);
        action();
        // There is no time limit: if fewer readings come than expected, the test hangs here.
        // Actions that lead to no reading must therefore be called directly.
        while (taken.count() < count) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    void start() {
        // Waits for the first reading, so that the starting point is fixed before a test changes
        // the battery.
        reading([this] {
            monitor->start([this](const SystemActivity& record) { records.push_back(record); });
        });
    }
    // Starts with sources it cannot read or subscribe to: no reading comes.
    void startWithoutReading() {
        monitor->start([this](const SystemActivity& record) { records.push_back(record); });
    }

    // The battery changes and the system announces it.
    void change(bool externalPower, double percent) {
        // The new description has to be in place before the announcement, because the monitor
        // reads the sources in answer to it.
        sources.setDescriptions({battery(externalPower, percent)});
        reading([this] { sources.post(); });
    }
    void setLowPower(std::optional<bool> enabled) {
        // Waits because the record is made only when its own battery reading has arrived. Changes
        // that make no record are set on lowPower directly.
        reading([&] { lowPower.set(enabled); });
    }

    std::vector<Kind> kinds() const { return kindsOf(records); }

    MemoryPreferences preferences;
    FakeSystemEvents events;
    FakePowerSources sources;
    FakeLowPowerMode lowPower;
    // Time starts at 1000 and moves only when delays is advanced, so a timestamp is 1000 plus the
    // seconds advanced so far.
    ManualClock clock{Date(1000), 0};
    ManualDelays delays{clock};
    // Declared after the fakes it uses. The records below would be destroyed before it, but the
    // destructor has already reset it by then.
    std::unique_ptr<BatteryActivityMonitor> monitor;
    std::vector<SystemActivity> records;
};

TEST_F(BatteryActivityMonitorTest, ASettledChangeIsRecordedTwoSecondsAfterItWasFirstSeen) {
    start();
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::observing);
    delays.advance(5);
    EXPECT_TRUE(records.empty()) << "the first reading is only a starting point";

    change(true, 60);
    delays.advance(1.5);
    EXPECT_TRUE(records.empty());
    delays.advance(0.5);
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::batteryChanged});
    EXPECT_EQ(records[0].batteryActivity->kind, BatteryActivity::Kind::powerConnected);
    // The change was seen at 1005 and settled at 1007. The record has the earlier time, when it
    // happened, and not the time at which the wait ended.
    EXPECT_EQ(records[0].timestamp, Date(1005));
}

TEST_F(BatteryActivityMonitorTest, AnIdenticalReadingKeepsTheWaitAndADifferentOneRestartsIt) {
    start();
    change(true, 60);
    delays.advance(1.5);
    // Comes 1.5 seconds into the wait with the same values. If it restarted the wait, nothing
    // would be recorded half a second later.
    reading([this] { sources.post(); });
    delays.advance(0.5);
    ASSERT_EQ(records.size(), 1U) << "the repeat did not restart the wait";
    EXPECT_EQ(records[0].timestamp, Date(1000));

    change(false, 60);
    delays.advance(1.5);
    // The first change came at 1002 and this one at 1003.5, so the wait now ends at 1005.5. At
    // 1005 three seconds have passed since the first change, and there is still no record.
    change(false, 59);
    delays.advance(1.5);
    EXPECT_EQ(records.size(), 1U) << "the newer reading restarted the wait";
    delays.advance(0.5);
    EXPECT_EQ(records.size(), 2U);
    EXPECT_EQ(records[1].batteryActivity->kind, BatteryActivity::Kind::switchedToBattery);
}

TEST_F(BatteryActivityMonitorTest, SleepCancelsTheWaitAndTheFirstReadingAfterWakeIsAStartingPoint) {
    start();
    change(true, 60);
    delays.advance(1);
    events.postWillSleep();
    delays.advance(5);
    EXPECT_TRUE(records.empty());
    // Posted directly, since no reading is expected to be used during sleep and the helper would
    // wait for one.
    sources.post();
    delays.advance(5);
    EXPECT_TRUE(records.empty()) << "readings while asleep are ignored";

    reading([this] { events.postDidWake(); });
    delays.advance(5);
    EXPECT_TRUE(records.empty());
    // The reading at wake made external power the new starting point without recording it, so
    // going back to the battery is a change and gives the only record.
    change(false, 60);
    delays.advance(2);
    EXPECT_EQ(records.size(), 1U);
}

TEST_F(BatteryActivityMonitorTest, LowPowerModeTogglesAreRecordedAtOnceWithTheBatteryReading) {
    lowPower.set(true);
    start();
    EXPECT_TRUE(records.empty()) << "a value present at start records nothing";

    setLowPower(false);
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::lowPowerModeChanged});
    EXPECT_EQ(records[0].lowPowerModeEnabled, false);
    EXPECT_EQ(records[0].powerObservation, BatteryObservation::make(false, 60, false, false));

    // The sources are emptied without an announcement. Only the reading made for the low power
    // record can notice it, and the record is kept even though it has no observation.
    sources.setDescriptions({});
    setLowPower(true);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[1].lowPowerModeEnabled, true);
    EXPECT_EQ(records[1].powerObservation, std::nullopt);
}

TEST_F(BatteryActivityMonitorTest, AnUnknownLowPowerModeMakesNoRecord) {
    lowPower.set(std::nullopt);
    start();
    lowPower.set(true);
    EXPECT_TRUE(records.empty()) << "the first known value is the starting point";

    // The daemon restarts: away, then back with the same profile.
    lowPower.set(std::nullopt);
    lowPower.set(true);
    EXPECT_TRUE(records.empty());

    // The last known value was true, so false is a real change.
    setLowPower(false);
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::lowPowerModeChanged});
    EXPECT_EQ(records[0].lowPowerModeEnabled, false);
}

TEST_F(BatteryActivityMonitorTest, WithoutABatteryOnlyLowPowerModeIsObserved) {
    sources.setDescriptions({{{"Type", std::string("Mains")}}});
    start();
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::observingWithoutBattery);
    // The helper returns, so a reading that finds no battery still counts as taken.
    reading([this] { sources.post(); });
    EXPECT_EQ(delays.pendingWaits(), 0U) << "no wait without a reading";
    setLowPower(true);
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::lowPowerModeChanged});
}

TEST_F(BatteryActivityMonitorTest, ABatteryThatGoesAwayCancelsThePendingWait) {
    start();
    change(true, 60);
    // The battery disappears while its change is still waiting, so there is nothing left that the
    // wait could confirm.
    sources.setDescriptions({});
    reading([this] { sources.post(); });
    delays.advance(5);
    EXPECT_TRUE(records.empty());
}

TEST_F(BatteryActivityMonitorTest, SourcesThatCannotBeSubscribedLeaveLowPowerModeRecording) {
    sources.setSubscribable(false);
    startWithoutReading();
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::unavailable);
    EXPECT_EQ(sources.observers(), 0);
    // The helper needs a reading to return, so the battery is still read for this record although
    // its changes are not subscribed to.
    setLowPower(true);
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::lowPowerModeChanged});
}

TEST_F(BatteryActivityMonitorTest, TheSwitchIsStoredOnlyWhenItChanges) {
    preferences.setBool(BatteryActivityMonitor::enabledKey, false);
    monitor = make();
    EXPECT_FALSE(monitor->enabled());
    // Counts the write made by the test itself, so the check below looks only for further ones.
    const int writes = preferences.writes(BatteryActivityMonitor::enabledKey);

    monitor->setEnabled(false);
    EXPECT_EQ(preferences.writes(BatteryActivityMonitor::enabledKey), writes);
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::notObservingYet);

    // Not started: switching on only says "Off".
    monitor->setEnabled(true);
    EXPECT_EQ(preferences.boolValue(BatteryActivityMonitor::enabledKey), true);
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::off);
    EXPECT_FALSE(sources.subscribed());

    preferences.set(BatteryActivityMonitor::enabledKey, {std::string("yes")});
    EXPECT_TRUE(make()->enabled()) << "a value that is not a Boolean counts as on";
}

TEST_F(BatteryActivityMonitorTest, TheModelSeesTheSwitchUnderItsKey) {
    ActivityMonitor& model = *monitor;
    EXPECT_EQ(model.switches(), (std::map<std::string, bool>{{"batteryHistoryEnabled", true}}));
    // A key that belongs to another monitor must be ignored and not taken for this one.
    model.setSwitch("environmentHistoryEnabled", false);
    EXPECT_TRUE(monitor->enabled());
    model.setSwitch("batteryHistoryEnabled", false);
    EXPECT_FALSE(monitor->enabled());
    // The key is written out here, so renaming the constant's value, which would lose the users'
    // stored choice, fails the test.
    EXPECT_EQ(preferences.boolValue("batteryHistoryEnabled"), false);
}

TEST_F(BatteryActivityMonitorTest, SwitchingOffAndOnStartsFromANewStartingPoint) {
    start();
    change(true, 60);
    // Switched off in the middle of a wait, which must end without a record.
    monitor->setEnabled(false);
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::off);
    EXPECT_FALSE(sources.subscribed());
    EXPECT_EQ(lowPower.observers(), 0);
    delays.advance(5);
    // Changed while nobody observes it. When the monitor is switched on again, true is simply the
    // starting value.
    lowPower.set(true);
    EXPECT_TRUE(records.empty());

    reading([this] { monitor->setEnabled(true); });
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::observing);
    delays.advance(5);
    EXPECT_TRUE(records.empty()) << "the reading at switching on is a starting point";
    change(false, 60);
    delays.advance(2);
    EXPECT_EQ(records.size(), 1U);
}

TEST_F(BatteryActivityMonitorTest, StartedSwitchedOffObservesOnlySleepAndWake) {
    monitor->setEnabled(false);
    startWithoutReading();
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::off);
    EXPECT_FALSE(sources.subscribed());
    EXPECT_EQ(events.willSleepObservers(), 1);
    // Sleep and wake stay observed while the switch is off, but a wake must not start battery work
    // then.
    events.postDidWake();
    EXPECT_EQ(delays.pendingWaits(), 0U);
}

TEST_F(BatteryActivityMonitorTest, StartTwiceKeepsTheFirstClosureAndStopStartsAfresh) {
    start();
    std::vector<SystemActivity> second;
    monitor->start([&](const SystemActivity& record) { second.push_back(record); });
    EXPECT_EQ(events.willSleepObservers(), 1);
    setLowPower(true);
    EXPECT_EQ(records.size(), 1U);
    EXPECT_TRUE(second.empty());

    monitor->stop();
    EXPECT_EQ(events.willSleepObservers(), 0);
    EXPECT_FALSE(sources.subscribed());
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::observing) << "the status stays";
    // The low power mode goes back to false while the monitor is stopped, so the new start begins
    // from false and the later true is a change again.
    lowPower.set(false);
    EXPECT_EQ(records.size(), 1U);

    start();
    EXPECT_EQ(records.size(), 1U) << "the value at the new start is a starting point";
    setLowPower(true);
    EXPECT_EQ(records.size(), 2U);
}

TEST_F(BatteryActivityMonitorTest, AStopDuringSleepDoesNotLeaveTheNextStartAsleep) {
    start();
    events.postWillSleep();
    // No wake is ever posted. If the sleeping state outlived the stop, the readings after the next
    // start would be ignored.
    monitor->stop();
    start();
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::observing);
    change(true, 60);
    delays.advance(2);
    EXPECT_EQ(records.size(), 1U);
    setLowPower(true);
    EXPECT_EQ(records.size(), 2U);
}

TEST_F(BatteryActivityMonitorTest, AStopDuringTheWaitDropsTheSettledRecords) {
    start();
    change(true, 60);
    // Stopping has to cancel the two-second wait as well as the subscriptions.
    monitor->stop();
    delays.advance(5);
    EXPECT_TRUE(records.empty());
}

TEST_F(BatteryActivityMonitorTest, DestroyingTheMonitorUnsubscribes) {
    start();
    change(true, 60);
    EXPECT_TRUE(sources.subscribed());
    // A wait is still pending here; advancing the time afterwards must not reach the destroyed
    // monitor.
    monitor.reset();
    EXPECT_FALSE(sources.subscribed());
    EXPECT_EQ(sources.observers(), 0);
    delays.advance(5);
    EXPECT_TRUE(records.empty());
}

TEST_F(BatteryActivityMonitorTest, AHeldReadBlocksNeitherTheMainThreadNorLowPowerMode) {
    sources.gate().hold();
    // Called directly, because the helper would wait for a reading that the gate is holding back.
    monitor->start([this](const SystemActivity& record) { records.push_back(record); });
    sources.gate().waitForArrivals(1);
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::notObservingYet);

    // The record waits for its own reading, on another thread too.
    lowPower.set(true);
    // The second arrival comes while the first read is still held, so the two reads do not queue
    // behind each other.
    sources.gate().waitForArrivals(2);
    EXPECT_TRUE(records.empty());

    // Two readings are due: the one from the start and the one for the low power record.
    reading([this] { sources.gate().release(); }, 2);
    EXPECT_EQ(monitor->status(), BatteryActivityMonitor::observing);
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::lowPowerModeChanged});
    EXPECT_EQ(records[0].powerObservation, BatteryObservation::make(false, 60, false, false));
}

TEST_F(BatteryActivityMonitorTest, AnOlderReadThatEndsLateNeverReplacesANewerOne) {
    start();
    sources.gate().hold();
    sources.setDescriptions({battery(true, 60)});
    sources.post();
    // Arrivals are counted from the beginning, and the read at the start was the first, so the two
    // held reads are the second and the third.
    sources.gate().waitForArrivals(2);
    // Back to the starting point before the first read has ended: nothing changed.
    sources.setDescriptions({battery(false, 60)});
    sources.post();
    sources.gate().waitForArrivals(3);

    // Waits for one reading only, since the older read may be dropped without ever being used.
    reading([this] { sources.gate().release(); });
    // Lets the older read end too, wherever it was.
    BackgroundWork::utilityPool().waitForDone();
    // Delivers what the finished reads have posted to this thread, so that a late result would
    // have its chance to do harm before the time moves on.
    QCoreApplication::sendPostedEvents();
    // If the older reading had won, external power would look like a change and be recorded after
    // two seconds; five are enough to show it.
    delays.advance(5);
    EXPECT_TRUE(records.empty());
}

TEST(BatteryReading, TheFirstParsableSourceWins) {
    FakePowerSources sources;
    PowerSourceDescription unknownState = battery(true, 50);
    // A state that is neither of the two known ones makes the whole source unusable, although it
    // is a battery. The next one, at 40 percent, is taken, and the third is not used.
    unknownState["Power Source State"] = std::string("Off Line");
    sources.setDescriptions({unknownState, battery(false, 40), battery(true, 90)});
    EXPECT_EQ(BatteryActivityMonitor::readBattery(sources.reader()),
              BatteryObservation::make(false, 40, false, false));
    sources.setDescriptions({});
    EXPECT_EQ(BatteryActivityMonitor::readBattery(sources.reader()), std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
