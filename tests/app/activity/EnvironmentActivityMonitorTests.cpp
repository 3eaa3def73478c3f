/*
 * Runs an EnvironmentActivityMonitor on fake volumes, displays, thermal state and sleep events,
 * and checks which differences between two inventories become records. A notification starts a
 * two-second settle delay, a further one restarts it, and then the volumes are read asynchronously
 * and the result is compared with the baseline. Tests therefore advance the manual clock first and
 * wait for the reads afterwards. When the baseline is empty, as after a start, a wake, a failed
 * volume list or an assignment of the switch, the next inventory only fills it and records
 * nothing.
 */
#include "app/activity/EnvironmentActivityMonitor.h"

#include "RecordKinds.h"
#include "core/platform/Clock.h"
#include "support/FakeDisplays.h"
#include "support/FakeSystemEvents.h"
#include "support/FakeThermal.h"
#include "support/FakeVolumes.h"
#include "support/ManualDelays.h"
#include "support/MemoryPreferences.h"

#include <QCoroFuture>
#include <QCoroTask>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;

// Serves both as the context of the mounted volume and as the expected value in the record, so a
// test can compare the details as a whole.
VolumeContext usbStick() {
    return VolumeContext{"USB STICK", 16'000'000'000, "vfat", true, false, false};
}

class EnvironmentActivityMonitorTest : public ::testing::Test {
protected:
    // One volume and one screen exist before the monitor does, so the first inventory gives a
    // baseline that later removals and changes can be compared with.
    EnvironmentActivityMonitorTest() {
        volumes.mount("/media/ann/Backup", VolumeContext{"Backup", 1, "ext4", true, false, false});
        displays.setScreens({{"eDP-1", "", 1440, 900, 2.0, 60.0}});
        monitor = make();
    }

    ~EnvironmentActivityMonitorTest() override {
        // Released first, so that no read is still held when the monitor goes. The step of 60
        // seconds at the end lets waits that are still pending run out.
        volumes.release();
        monitor.reset();
        delays.advance(60);
    }

    // Each monitor made here works on the fixture's own preferences and fakes, so a second one
    // reads the switch as it was last stored.
    std::unique_ptr<EnvironmentActivityMonitor> make() {
        return std::make_unique<EnvironmentActivityMonitor>(preferences, events, volumes, displays,
                                                            thermal, clock, delays);
    }

    void start() {
        monitor->start([this](const SystemActivity& record) { records.push_back(record); });
    }

    // Lets every volume read under way end and its inventory reach the history. A read's end
    // reaches the monitor as an event posted before the drain's own end; when the drain has
    // ended before it is awaited (a busy machine), nothing has delivered that event yet.
    void finishReads() {
        // The lambda is a coroutine that reaches the fixture through its closure, so the closure
        // must outlive the coroutine. The named local stays alive until waitFor() has returned.
        const auto drained = [this]() -> QCoro::Task<> {
            QFuture<void> reads = monitor->volumeReader().drained();
            co_await reads;
        };
        QCoro::waitFor(drained());
        QCoreApplication::sendPostedEvents();
    }

    // Waits out the settle delay and the inventory after it.
    void settle() {
        // The order matters: the read does not begin until the delay has passed, so waiting for
        // reads first would find none under way.
        delays.advance(EnvironmentActivityMonitor::settleDelay);
        finishReads();
    }

    std::vector<Kind> kinds() const { return kindsOf(records); }

    MemoryPreferences preferences;
    FakeSystemEvents events;
    FakeVolumes volumes;
    FakeDisplays displays;
    FakeThermal thermal;
    ManualClock clock{Date(1000), 0};
    // Uses the clock and must be declared after it. Advancing the delays moves that clock too,
    // which is how records get dates later than 1000.
    ManualDelays delays{clock};
    std::unique_ptr<EnvironmentActivityMonitor> monitor;
    std::vector<SystemActivity> records;
};

TEST_F(EnvironmentActivityMonitorTest, ABurstGivesOneInventoryTwoSecondsAfterTheLastNotification) {
    start();
    finishReads();
    EXPECT_TRUE(records.empty()) << "the inventory at start is a starting point";
    EXPECT_EQ(volumes.readsStarted(), 1);

    volumes.mount("/media/ann/USB", usbStick());
    volumes.post();
    delays.advance(1);
    // A display notification restarts the same delay that the volume notification began. The read
    // due at 1002 moves to 1003, so at 1002.5 there is still only the read made at start.
    displays.post();
    delays.advance(1.5);
    finishReads();
    EXPECT_EQ(volumes.readsStarted(), 1);
    delays.advance(0.5);
    finishReads();
    EXPECT_EQ(volumes.readsStarted(), 2);
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::volumeChanged});
    const EnvironmentActivity& mounted = *records[0].environmentActivity;
    EXPECT_EQ(mounted.deviceName, "USB STICK");
    EXPECT_EQ(mounted.path, "/media/ann/USB");
    EXPECT_EQ(mounted.connected, true);
    EXPECT_EQ(mounted.volume, usbStick());
    EXPECT_EQ(records[0].timestamp, Date(1003)) << "dated when the inventory began";
}

TEST_F(EnvironmentActivityMonitorTest, AVolumeWithoutDetailsIsNamedAfterItsFolder) {
    start();
    finishReads();
    // Mounted without a context, so the name has to come from the last part of the path, and the
    // record carries no volume details.
    volumes.mount("/mnt/scratch");
    volumes.post();
    settle();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].environmentActivity->deviceName, "scratch");
    EXPECT_EQ(records[0].environmentActivity->volume, std::nullopt);
}

TEST_F(EnvironmentActivityMonitorTest, ANotificationDuringAReadDiscardsThatInventory) {
    start();
    finishReads();
    volumes.hold();
    volumes.mount("/media/ann/USB", usbStick());
    volumes.post();
    delays.advance(2);
    // Waits until the second read has really begun. Posted any earlier, the display notification
    // would only restart the delay and would not overtake a read.
    volumes.waitForReads(2);
    displays.post();
    volumes.release();
    finishReads();
    EXPECT_TRUE(records.empty()) << "the overtaken inventory was not compared";

    // The display notification began a delay of its own. The read after it is compared with the
    // baseline from the start, since the discarded inventory did not replace it, so the stick is
    // recorded exactly once.
    settle();
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::volumeChanged});
}

TEST_F(EnvironmentActivityMonitorTest, DisplayChangesAreComparedWithTheirPreviousContext) {
    start();
    finishReads();
    // One inventory brings two differences: a new screen, and a new size for the one already
    // known. The new screen is recorded first, and the known one carries its context from before.
    displays.setScreens(
        {{"eDP-1", "", 1280, 800, 2.0, 60.0}, {"HDMI-A-1", "DELL", 1920, 1080, 1.0, 60.0}});
    displays.post();
    settle();
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::displayChanged, Kind::displayChanged}));
    EXPECT_EQ(records[0].environmentActivity->deviceName, "DELL");
    EXPECT_EQ(records[0].environmentActivity->connected, true);
    EXPECT_EQ(records[1].environmentActivity->previousDisplay->logicalWidth, 1440);
    EXPECT_EQ(records[1].environmentActivity->display->logicalWidth, 1280);
}

TEST_F(EnvironmentActivityMonitorTest, AfterWakeTheFirstInventoryIsOnlyAStartingPoint) {
    start();
    finishReads();
    volumes.mount("/media/ann/USB", usbStick());
    volumes.post();
    delays.advance(1);
    // The stick was mounted a second ago and its inventory is still waiting. Sleep cancels that
    // wait, so the read count stays at one.
    events.postWillSleep();
    settle();
    EXPECT_EQ(volumes.readsStarted(), 1) << "sleep cancelled the wait";

    volumes.unmount("/media/ann/Backup");
    volumes.post();
    settle();
    EXPECT_EQ(volumes.readsStarted(), 1) << "requests while asleep do nothing";

    events.postDidWake();
    thermal.set("nominal"); // the thermal reading after wake
    settle();
    // This inventory contains the stick mounted before the sleep and lacks the volume removed
    // during it. Neither difference is recorded, as it only fills the empty baseline.
    EXPECT_EQ(volumes.readsStarted(), 2);
    EXPECT_TRUE(records.empty()) << "changes during sleep are not recorded";

    volumes.unmount("/media/ann/USB");
    volumes.post();
    settle();
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::volumeChanged});
}

TEST_F(EnvironmentActivityMonitorTest, AtWakeTheThermalStateIsReadAgainBeforeAnyInventory) {
    start();
    finishReads();
    events.postWillSleep();
    events.postDidWake();
    // Nothing is advanced between the wake and this check, so the thermal state must be requested
    // at the wake itself and not after the settle delay.
    EXPECT_EQ(thermal.readsAgain(), 1);
    settle();
    // The reading after wake arrives: the state changed while the computer slept.
    thermal.set("serious");
    settle();
    EXPECT_TRUE(records.empty()) << "the state from before the sleep was no starting point";
    thermal.set("nominal");
    settle();
    // Only the step from serious to nominal is recorded. Its previous state shows that the reading
    // after the wake had become the baseline.
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::thermalChanged});
    EXPECT_EQ(records[0].environmentActivity->previousState, "serious");
}

TEST_F(EnvironmentActivityMonitorTest, EveryAssignmentOfTheSwitchIsStoredAndEmptiesTheBaseline) {
    start();
    finishReads();
    const int writes = preferences.writes(EnvironmentActivityMonitor::enabledKey);
    // The switch is already on, yet the assignment is stored once more and asks for a new
    // inventory.
    monitor->setEnabled(true);
    EXPECT_EQ(preferences.writes(EnvironmentActivityMonitor::enabledKey), writes + 1);
    // No notification is posted here. The inventory requested by the assignment finds the stick,
    // and nothing is recorded because the baseline was emptied.
    volumes.mount("/media/ann/USB", usbStick());
    settle();
    EXPECT_TRUE(records.empty()) << "the inventory after the assignment is a starting point";

    monitor->setEnabled(false);
    EXPECT_EQ(preferences.boolValue(EnvironmentActivityMonitor::enabledKey), false);
    volumes.unmount("/media/ann/USB");
    volumes.post();
    settle();
    // The two reads are the one at start and the one after the first assignment.
    EXPECT_EQ(volumes.readsStarted(), 2) << "switched off, nothing is read";

    monitor->setEnabled(true);
    settle();
    EXPECT_EQ(volumes.readsStarted(), 3);
    EXPECT_TRUE(records.empty());
    volumes.mount("/media/ann/USB", usbStick());
    volumes.post();
    settle();
    EXPECT_EQ(records.size(), 1U);

    // Stores an integer instead of a Boolean. Zero must not be taken for false, so a newly made
    // monitor starts switched on.
    preferences.set(EnvironmentActivityMonitor::enabledKey, {std::int64_t{0}});
    EXPECT_TRUE(make()->enabled()) << "a value that is not a Boolean counts as on";
}

TEST_F(EnvironmentActivityMonitorTest, TheModelSeesTheSwitchUnderItsKey) {
    // Goes through the base interface, which addresses switches by key. A key the monitor does not
    // own is ignored, so the write count stays at one.
    ActivityMonitor& model = *monitor;
    EXPECT_EQ(model.switches(), (std::map<std::string, bool>{{"environmentHistoryEnabled", true}}));
    model.setSwitch("environmentHistoryEnabled", true);
    EXPECT_EQ(preferences.writes("environmentHistoryEnabled"), 1);
    model.setSwitch("batteryHistoryEnabled", false);
    EXPECT_TRUE(monitor->enabled());
    EXPECT_EQ(preferences.writes("environmentHistoryEnabled"), 1);
}

TEST_F(EnvironmentActivityMonitorTest, AStopDuringAReadDropsItsResult) {
    // Held before the start, so that the very first read is blocked and stop() is certain to come
    // while it is under way.
    volumes.hold();
    start();
    volumes.waitForReads(1);
    monitor->stop();
    EXPECT_EQ(volumes.observers(), 0);
    EXPECT_EQ(events.didWakeObservers(), 0);
    volumes.release();
    finishReads();
    EXPECT_TRUE(records.empty());

    start();
    finishReads();
    EXPECT_TRUE(records.empty()) << "a new start begins from an empty baseline";
    // Gives one record, measured against the inventory of the second start and not against the
    // dropped one.
    volumes.unmount("/media/ann/Backup");
    volumes.post();
    settle();
    EXPECT_EQ(records.size(), 1U);
}

TEST_F(EnvironmentActivityMonitorTest, AStopDuringSleepDoesNotLeaveTheNextStartAsleep) {
    start();
    finishReads();
    events.postWillSleep();
    // No wake is ever posted in this test, so stop() or the next start has to clear the sleeping
    // state. The second read proves that it was cleared.
    monitor->stop();
    start();
    finishReads();
    EXPECT_EQ(volumes.readsStarted(), 2);
    volumes.unmount("/media/ann/Backup");
    volumes.post();
    settle();
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::volumeChanged});
}

TEST_F(EnvironmentActivityMonitorTest, AnUnknownThermalStateEmptiesTheBaselineAndReadsNothing) {
    start();
    finishReads();
    // Without a known thermal state no inventory is taken, so the removed volume goes unread and
    // the count stays at one.
    thermal.set(std::nullopt);
    volumes.unmount("/media/ann/Backup");
    settle();
    EXPECT_EQ(volumes.readsStarted(), 1);

    // A known state makes inventories possible again. This one already lacks the volume, but the
    // removal is not recorded because the baseline was emptied.
    thermal.set("serious");
    settle();
    EXPECT_TRUE(records.empty()) << "the inventory after the unknown state is a starting point";
    thermal.set("nominal");
    settle();
    ASSERT_EQ(kinds(), std::vector<Kind>{Kind::thermalChanged});
    EXPECT_EQ(records[0].environmentActivity->previousState, "serious");
}

TEST_F(EnvironmentActivityMonitorTest, AFailedVolumeListEmptiesTheBaseline) {
    start();
    finishReads();
    // A failed list must not pass for an empty one, which would look as if all volumes had been
    // removed. It empties the baseline, so the next readable list records nothing even though the
    // volume is gone by then.
    volumes.setListable(false);
    volumes.unmount("/media/ann/Backup");
    volumes.post();
    settle();
    volumes.setListable(true);
    volumes.post();
    settle();
    EXPECT_TRUE(records.empty());
    // The baseline now lacks this volume, so mounting it again is a plain change with one record.
    volumes.mount("/media/ann/Backup");
    volumes.post();
    settle();
    EXPECT_EQ(records.size(), 1U);
}

TEST_F(EnvironmentActivityMonitorTest, StartReadsThermalOnceThenObservesOnce) {
    start();
    EXPECT_EQ(thermal.reads(), 2) << "once before observing, once for the inventory";
    EXPECT_EQ(volumes.observers(), 1);
    EXPECT_EQ(displays.observers(), 1);
    EXPECT_EQ(thermal.observers(), 1);
    EXPECT_EQ(events.willSleepObservers(), 1);
    EXPECT_EQ(events.didWakeObservers(), 1);

    std::vector<SystemActivity> second;
    // The monitor is already running, so this call must neither add observers nor replace the
    // callback: the later record goes to the first one.
    monitor->start([&](const SystemActivity& record) { second.push_back(record); });
    EXPECT_EQ(volumes.observers(), 1);
    finishReads();
    volumes.unmount("/media/ann/Backup");
    volumes.post();
    settle();
    EXPECT_EQ(records.size(), 1U);
    EXPECT_TRUE(second.empty());
}

TEST_F(EnvironmentActivityMonitorTest, SwitchedOffAtStartTakesNoInventory) {
    // Stored before a new monitor is made, because the one from the fixture's constructor was
    // built while the switch had no stored value.
    preferences.setBool(EnvironmentActivityMonitor::enabledKey, false);
    monitor = make();
    EXPECT_FALSE(monitor->enabled());
    start();
    finishReads();
    volumes.post();
    settle();
    // Neither the start nor the posted notification may cause a read while the switch is off.
    EXPECT_EQ(volumes.readsStarted(), 0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
