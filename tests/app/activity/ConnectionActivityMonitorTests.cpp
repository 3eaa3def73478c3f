/*
 * Checks the switches of ConnectionActivityMonitor and how it turns network paths into records, on
 * scripted paths, Wi-Fi links and sleep events. see() hands a path to the monitor and delivers it,
 * and the test then moves the clock by hand, because a change must hold for two seconds before it
 * becomes a record with the states before and after. The first path after a start or a wake is
 * only a starting point, and observation resumes five seconds after a wake. Further tests cover
 * stop(), a second start, replaced path monitors and Wi-Fi links, whose records also depend on the
 * network switch.
 */
#include "app/activity/ConnectionMonitorFixture.h"

#include "app/activity/WiFiDetailsProvider.h"

#include <optional>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Availability = NetworkConnectionState::Availability;
using Interface = NetworkConnectionState::Interface;

TEST_F(ConnectionMonitorTest, SwitchesReadTrueUnlessStoredFalseAndAreNeverWrittenBack) {
    struct Case {
        const char* what;
        std::optional<PreferenceValue> stored;
        bool expected;
    };
    // Only a stored Boolean false switches history off. A missing value counts as true, and so
    // does a string, whatever it says.
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"true", PreferenceValue{true}, true},
        {"false", PreferenceValue{false}, false},
        {"not a Boolean", PreferenceValue{std::string("no")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreferenceValues values;
        if (c.stored) {
            values[ConnectionActivityMonitor::networkKey] = *c.stored;
            values[ConnectionActivityMonitor::bluetoothKey] = *c.stored;
        }
        // Each case gets new preferences along with its monitor, so the write counts below start
        // from zero and would show a default being stored on construction.
        make(values);
        EXPECT_EQ(monitor->networkEnabled(), c.expected);
        EXPECT_EQ(monitor->bluetoothEnabled(), c.expected);
        EXPECT_EQ(preferences->writes(ConnectionActivityMonitor::networkKey), 0);
        EXPECT_EQ(preferences->writes(ConnectionActivityMonitor::bluetoothKey), 0);
    }
    // This is the monitor of the last case, built but not started. Bluetooth reads as off although
    // its switch is on, because the status describes the observation and not the switch.
    EXPECT_EQ(monitor->wifiStatus(), "Not observing yet");
    EXPECT_EQ(monitor->bluetoothStatus(), "Off");
    EXPECT_FALSE(paths.observing());
}

TEST_F(ConnectionMonitorTest, SettingASwitchToItsValueWritesNothing) {
    // Counts the signal, since setting a switch to the value it already has must neither write to
    // the preferences nor notify listeners.
    int changes = 0;
    QObject::connect(monitor.get(), &ConnectionActivityMonitor::networkEnabledChanged,
                     [&] { ++changes; });
    monitor->setNetworkEnabled(true);
    monitor->setBluetoothEnabled(true);
    EXPECT_EQ(preferences->writes(ConnectionActivityMonitor::networkKey), 0);
    EXPECT_EQ(preferences->writes(ConnectionActivityMonitor::bluetoothKey), 0);
    EXPECT_EQ(changes, 0);

    // The counterpart: a real change is written and signalled exactly once, which shows that the
    // zeros above are not due to a dead counter.
    monitor->setNetworkEnabled(false);
    EXPECT_EQ(preferences->boolValue(ConnectionActivityMonitor::networkKey), false);
    EXPECT_EQ(changes, 1);
}

TEST_F(ConnectionMonitorTest, TheModelSetsSwitchesByTheirKeys) {
    monitor->setSwitch(ConnectionActivityMonitor::bluetoothKey, false);
    // This key belongs to neither switch of the monitor, so the call must change nothing and must
    // not store the value either.
    monitor->setSwitch("batteryHistoryEnabled", false);
    EXPECT_FALSE(monitor->bluetoothEnabled());
    EXPECT_TRUE(monitor->networkEnabled());
    EXPECT_EQ(monitor->switches(),
              (std::map<std::string, bool>{{ConnectionActivityMonitor::networkKey, true},
                                           {ConnectionActivityMonitor::bluetoothKey, false}}));
    EXPECT_FALSE(preferences->value("batteryHistoryEnabled"));
}

TEST_F(ConnectionMonitorTest, RecordsASettledPathChangeDatedWhenFirstSeen) {
    start();
    EXPECT_EQ(monitor->wifiStatus(), "Wi-Fi link observation active");
    see(online({Type::wifi, Type::wiredEthernet, Type::loopback}));
    delays.advance(10);
    EXPECT_TRUE(records.empty()) << "the first path is only a starting point";

    // The computer stays online, but the set of interfaces is part of the compared state, so
    // losing Wi-Fi alone is a change.
    see(online({Type::wiredEthernet}));
    const Date seen = clock.now();
    // 1.9 and 0.1 seconds add up to the two-second wait, which pins its end from both sides. The
    // record is still dated with the first sighting.
    delays.advance(1.9);
    EXPECT_TRUE(records.empty());
    delays.advance(0.1);
    ASSERT_EQ(records.size(), 1u);
    const SystemActivity& record = records[0];
    EXPECT_EQ(record.kind, SystemActivity::Kind::networkChanged);
    EXPECT_EQ(record.timestamp, seen);
    ASSERT_TRUE(record.networkChange);
    // The starting path also contained loopback, which is left out of the state.
    EXPECT_EQ(record.networkChange->before,
              NetworkConnectionState::make(Availability::available,
                                           {Interface::wifi, Interface::ethernet}, false, false));
    EXPECT_EQ(
        record.networkChange->after,
        NetworkConnectionState::make(Availability::available, {Interface::ethernet}, false, false));
}

TEST_F(ConnectionMonitorTest, PathSequencesRecordOnlyWhatHolds) {
    // The two paths differ only in the expensive flag, so that flag alone has to count as a
    // change.
    const NetworkPath a = online({Type::wifi});
    const NetworkPath b = online({Type::wifi}, /*expensive=*/true);
    struct Step {
        double after; // seconds since the step before
        NetworkPath path;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // Index of the step whose first sighting dates the one record; absent: no record.
        std::optional<std::size_t> recorded;
    };
    // Times count from the settled starting point. In the flipping case b arrives at 1, 3 and 5
    // seconds with a in between, so no state holds for two seconds until the last b, step 4, which
    // is recorded at 7 and dated 5. In the repeated case b arrives at 1 and 2.5 and is recorded at
    // 3, dated 1.
    const Case cases[] = {
        {"a change undone within the wait", {{1, b}, {1, a}}, std::nullopt},
        {"flips restart the wait, the last holds", {{1, b}, {1, a}, {1, b}, {1, a}, {1, b}}, 4},
        {"a repeated path does not restart the wait", {{1, b}, {1.5, b}}, 0},
        {"a repeated starting point is no change", {{1, a}, {3, a}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new monitor for each case keeps the starting point of one case out of the next. The
        // records belong to the fixture and are cleared separately.
        make();
        records.clear();
        start();
        // The starting point counts once it has held for the wait.
        see(a);
        delays.advance(2);
        std::vector<Date> seen;
        for (const Step& step : c.steps) {
            delays.advance(step.after);
            see(step.path);
            seen.push_back(clock.now());
        }
        // A restarted wait would end 2 seconds after the last step, not after the first sighting.
        const double sinceFirst = c.recorded ? clock.now().secondsSince(seen[*c.recorded]) : 0;
        // For the repeated path the clock stands at 2.5 seconds and the first sighting was at 1,
        // so half a second is left. For the flips the last step is the first sighting, so the full
        // two seconds are left.
        delays.advance(2 - sinceFirst);
        if (!c.recorded) {
            delays.advance(10);
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].timestamp, seen[*c.recorded]);
        // The starting point is a, so a recorded case has to end on b, the expensive path.
        EXPECT_EQ(records[0].networkChange->after.expensive, true);
    }
}

TEST_F(ConnectionMonitorTest, NetworkStateFollowsThePathStatus) {
    struct Case {
        NetworkPath path;
        NetworkConnectionState expected;
    };
    // Interfaces are reported only for a satisfied path, so Wi-Fi on an unsatisfied one is
    // dropped. Loopback is never reported: alone it gives an available state with no interfaces.
    // The expensive and constrained flags are taken over whatever the status is.
    const Case cases[] = {
        {online({Type::wifi, Type::wiredEthernet, Type::cellular, Type::other, Type::loopback}),
         NetworkConnectionState::make(
             Availability::available,
             {Interface::wifi, Interface::ethernet, Interface::cellular, Interface::other}, false,
             false)},
        {online({Type::loopback}, true),
         NetworkConnectionState::make(Availability::available, {}, true, false)},
        {{NetworkPath::Status::unsatisfied, {Type::wifi, Type::wiredEthernet}, false, false},
         NetworkConnectionState::make(Availability::unavailable, {}, false, false)},
        {{NetworkPath::Status::requiresConnection, {Type::cellular}, false, true},
         NetworkConnectionState::make(Availability::connectionRequired, {}, false, true)},
    };
    for (const Case& c : cases) {
        const NetworkConnectionState state = ConnectionActivityMonitor::networkState(c.path);
        EXPECT_EQ(state, c.expected) << state.label();
        // Both flags are optional in the state. One derived from a path must set them even when
        // they are false, so that false is not mistaken for unknown.
        EXPECT_TRUE(state.expensive.has_value());
        EXPECT_TRUE(state.constrained.has_value());
    }
}

TEST_F(ConnectionMonitorTest, AnUnsatisfiedPathRecordsUnavailableWithNoInterfaces) {
    start();
    see(online({Type::wifi}));
    delays.advance(2);
    // Unlike offline(), this path still names Wi-Fi, so the empty interface set in the record has
    // to follow from the status.
    see({NetworkPath::Status::unsatisfied, {Type::wifi}, false, false});
    delays.advance(2);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].networkChange->after.availability, Availability::unavailable);
    EXPECT_TRUE(records[0].networkChange->after.interfaces.empty());
}

TEST_F(ConnectionMonitorTest, SleepDuringTheWaitRecordsNothing) {
    start();
    see(online({Type::wifi}));
    see(offline());
    delays.advance(1);
    // Comes one second into the two-second wait. Path observation must end at once, and the ten
    // seconds after it must not bring the pending change back.
    events.postWillSleep();
    EXPECT_EQ(monitor->wifiStatus(), "Paused");
    EXPECT_FALSE(paths.observing());
    delays.advance(10);
    EXPECT_TRUE(records.empty());
}

TEST_F(ConnectionMonitorTest, WakeObservesAgainAfterFiveQuietSeconds) {
    start();
    see(online({Type::wifi}));
    events.postWillSleep();
    events.postDidWake();
    delays.advance(4.9);
    EXPECT_FALSE(paths.observing());
    events.postDidWake(); // restarts the wait
    // 9.8 seconds after the first wake, but only 4.9 after the second. Without the restart the
    // monitor would be observing by now.
    delays.advance(4.9);
    EXPECT_FALSE(paths.observing());
    delays.advance(0.1);
    ASSERT_TRUE(paths.observing());
    EXPECT_EQ(monitor->wifiStatus(), "Wi-Fi link observation active");

    // Before the sleep the path was online, so this would be recorded as a change if the old state
    // had been kept. It becomes the starting point for the change back to Wi-Fi below.
    see(offline());
    delays.advance(5);
    EXPECT_TRUE(records.empty()) << "the first path after a wake is a starting point";
    see(online({Type::wifi}));
    delays.advance(2);
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(ConnectionMonitorTest, SleepWithinTheWakeWaitCancelsTheResumption) {
    start();
    events.postWillSleep();
    events.postDidWake();
    delays.advance(3);
    // The resumption was due five seconds after the wake, which is two seconds into the ten below,
    // so it must have been cancelled and not just postponed.
    events.postWillSleep();
    delays.advance(10);
    EXPECT_FALSE(paths.observing());
    EXPECT_EQ(monitor->wifiStatus(), "Paused");
}

TEST_F(ConnectionMonitorTest, PausingRightAfterAWakeDoesNotSilenceTheNextStart) {
    start();
    events.postWillSleep();
    events.postDidWake();
    delays.advance(1);
    // Stops while the five-second wait after the wake is still running. The start that follows
    // must observe immediately; left in the waiting state, the monitor would have no path
    // observation.
    monitor->stop();
    start();
    ASSERT_TRUE(paths.observing());
    see(online({Type::wifi}));
    delays.advance(2);
    see(offline());
    delays.advance(2);
    EXPECT_EQ(recordsOf(SystemActivity::Kind::networkChanged).size(), 1u);
    EXPECT_EQ(monitor->bluetoothStatus(), "Observing supported paired-device connections");
}

TEST_F(ConnectionMonitorTest, ReadingsOfAReplacedPathMonitorAreDropped) {
    start();
    // Switching off and on replaces the path monitor: the script's entry 0 is the dropped one and
    // entry 1 is the one in use.
    monitor->setNetworkEnabled(false);
    monitor->setNetworkEnabled(true);
    ASSERT_EQ(paths.monitors.size(), 2u);
    see(online({Type::wifi}));
    delays.advance(2);
    // A path of the first monitor that was still on its way.
    paths.deliverLate(0, offline());
    // Entry 0 sent this offline path. If it were accepted, it would differ from the settled Wi-Fi
    // path and be recorded two seconds later.
    deliver();
    delays.advance(5);
    EXPECT_TRUE(records.empty());
}

TEST_F(ConnectionMonitorTest, SwitchingNetworkHistoryFollowsTheRecordingState) {
    // Before start() the switch changes only the setting. Turning it on must not begin observation
    // by itself.
    monitor->setNetworkEnabled(false);
    monitor->setNetworkEnabled(true);
    EXPECT_FALSE(paths.observing()) << "not started";
    EXPECT_EQ(monitor->wifiStatus(), "Paused");

    start();
    monitor->setNetworkEnabled(false);
    EXPECT_FALSE(paths.observing());
    events.postWillSleep();
    // The switch is on again, but the computer is asleep, so observation has to wait for the wake
    // and its five seconds.
    monitor->setNetworkEnabled(true);
    EXPECT_FALSE(paths.observing()) << "asleep";

    events.postDidWake();
    delays.advance(5);
    EXPECT_TRUE(paths.observing());
}

TEST_F(ConnectionMonitorTest, StartingTwiceKeepsTheFirstCallbackAndOneSetOfObservers) {
    start();
    std::vector<SystemActivity> second;
    // The second start must be ignored as a whole. A second set of observers would react twice to
    // each event, and a replaced callback would take the records away from the first caller.
    monitor->start([&](const SystemActivity& record) { second.push_back(record); });
    EXPECT_EQ(events.willSleepObservers(), 1);
    EXPECT_EQ(events.didWakeObservers(), 1);
    EXPECT_EQ(paths.monitors.size(), 1u);
    see(online({Type::wifi}));
    delays.advance(2);
    see(offline());
    delays.advance(2);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE(second.empty());

    // One stop() is enough after two starts, as only one set of observers was registered.
    monitor->stop();
    EXPECT_EQ(events.willSleepObservers(), 0);
    EXPECT_EQ(events.didWakeObservers(), 0);
    EXPECT_EQ(monitor->wifiStatus(), "Paused");
}

TEST_F(ConnectionMonitorTest, StopDropsTheCallbackAndAPendingChange) {
    start();
    see(online({Type::wifi}));
    see(offline());
    // No time has passed since the last path, so its wait is still pending. The five seconds that
    // follow cover the wait completely.
    monitor->stop();
    delays.advance(5);
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(paths.observing());
}

TEST_F(ConnectionMonitorTest, WiFiRecordsPassOnlyWhileNetworkHistoryRuns) {
    // Set before the start, so that the connected link is part of the starting point and the
    // announcement below counts as a change.
    links.links = std::vector<WiFiLinkState>{{"wlan0", true}};
    start();
    links.announce(std::vector<WiFiLinkState>{{"wlan0", false}});
    delays.advance(2);
    ASSERT_EQ(recordsOf(SystemActivity::Kind::wifiChanged).size(), 1u);

    monitor->setNetworkEnabled(false);
    // Again a change of the link state, but with the network switch off it must not be recorded,
    // so the count stays at one.
    links.announce(std::vector<WiFiLinkState>{{"wlan0", true}});
    delays.advance(2);
    EXPECT_EQ(recordsOf(SystemActivity::Kind::wifiChanged).size(), 1u);
}

TEST_F(ConnectionMonitorTest, AnUnavailableLinkObservationLeavesThePathObserved) {
    // Only the Wi-Fi link source fails to start. The status tells of it, while path changes must
    // still be recorded.
    links.startable = false;
    start();
    EXPECT_EQ(monitor->wifiStatus(), "Wi-Fi link observation unavailable");
    see(online({Type::wifi}));
    delays.advance(2);
    see(offline());
    delays.advance(2);
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(ConnectionMonitorTest, AChangedNamesSwitchRereadsWiFiAsANewStartingPoint) {
    links.links = std::vector<WiFiLinkState>{{"wlan0", true}};
    start();
    const int readsBefore = links.reads;
    // Nothing is delivered and no time passes before the check, so the links have to be read again
    // within this call.
    monitor->wifiDetails().setEnabled(true);
    EXPECT_GT(links.reads, readsBefore);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
