/*
 * Posts fake sleep, wake and activation events and checks which handlers a center built on them
 * runs, and when. Each test declares the events before the center, so the center is destroyed
 * while they still exist. Handlers write to a local list or counter that is read right after the
 * post returns, so they have to run inside the post call. The last test joins the center to a
 * recorder and reads back its file.
 */
#include "app/platform/SystemEventsSleepWakeCenter.h"

#include "core/activity/ActivityFile.h"
#include "core/activity/PowerActivityMonitor.h"
#include "support/FakeSystemEvents.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SleepWakeCenter::Kind;

TEST(SystemEventsSleepWakeCenterTest, RunsTheHandlersOfTheAnnouncedKindInOrderOfRegistration) {
    FakeSystemEvents events;
    SystemEventsSleepWakeCenter center(events);
    std::vector<std::string> ran;
    center.observe(Kind::willSleep, [&] { ran.push_back("sleep 1"); });
    center.observe(Kind::didWake, [&] { ran.push_back("wake"); });
    center.observe(Kind::willSleep, [&] { ran.push_back("sleep 2"); });

    events.postWillSleep();
    EXPECT_EQ(ran, (std::vector<std::string>{"sleep 1", "sleep 2"}));
    ran.clear();
    events.postDidWake();
    EXPECT_EQ(ran, std::vector<std::string>{"wake"});
    ran.clear();
    // No handler is registered for activation, so the list cleared just above has to stay empty.
    events.postSessionBecameActive();
    events.postApplicationBecameActive();
    EXPECT_TRUE(ran.empty());
}

TEST(SystemEventsSleepWakeCenterTest, ARemovedHandlerNeverRunsEvenWhenRemovedDuringAnAnnouncement) {
    FakeSystemEvents events;
    SystemEventsSleepWakeCenter center(events);
    std::vector<std::string> ran;
    // Declared ahead of the first handler, which captures both by reference; second gets its real
    // value before the first post.
    SleepWakeCenter::Token second = 0;
    SleepWakeCenter::Token added = 0;
    const auto first = center.observe(Kind::willSleep, [&] {
        ran.push_back("first");
        center.remove(second);
        // Registered during the announcement: runs from the next one on.
        if (added == 0) {
            added = center.observe(Kind::willSleep, [&] { ran.push_back("added"); });
        }
    });
    second = center.observe(Kind::willSleep, [&] { ran.push_back("second"); });
    // Removing an arbitrary number must leave the registered handlers alone: "first" still runs
    // below.
    center.remove(12345);

    events.postWillSleep();
    EXPECT_EQ(ran, std::vector<std::string>{"first"});

    ran.clear();
    center.remove(first);
    // Repeating a removal must do no harm, nor take the added handler with it.
    center.remove(first);
    events.postWillSleep();
    EXPECT_EQ(ran, std::vector<std::string>{"added"});
}

TEST(SystemEventsSleepWakeCenterTest, AGoneCenterNoLongerListens) {
    FakeSystemEvents events;
    int ran = 0;
    {
        SystemEventsSleepWakeCenter center(events);
        center.observe(Kind::willSleep, [&] { ++ran; });
    }
    // The count shows that the subscription itself is gone, not just that its handler stays quiet.
    EXPECT_EQ(events.willSleepObservers(), 0);
    events.postWillSleep();
    EXPECT_EQ(ran, 0);
}

// The point of holding the sleep back: the recorder's will-sleep record is in its file by the
// time the announcement returns, and the wake pairs with it.
TEST(SystemEventsSleepWakeCenterTest, TheRecordersSleepRecordIsOnDiskWhenTheAnnouncementReturns) {
    FixtureTree tree;
    const std::string file = tree.path("Kestrune/system-activity.json");
    FakeSystemEvents events;
    SystemEventsSleepWakeCenter center(events);
    ManualClock clock(Date(1000));
    const PowerActivityMonitor recorder(
        file, center, [](const std::vector<SystemActivity>&) {}, [](const Error&) {},
        [](SystemActivity::Kind, const PowerActivityMonitor::BatteryDone& done) {
            // Answers the battery request at once, without a reading, so the recorder has nothing
            // left to wait for when it writes.
            done(std::nullopt);
        },
        clock);

    events.postWillSleep();
    const auto asleep = ActivityFile::read(file);
    ASSERT_EQ(asleep.size(), 1u);
    EXPECT_EQ(asleep[0].kind, SystemActivity::Kind::sleepRequested);

    // The clock moves from 1000 to 1600 between the posts, and the wake record's session must have
    // exactly these ends.
    clock.setNow(Date(1600));
    events.postDidWake();
    const auto awake = ActivityFile::read(file);
    ASSERT_EQ(awake.size(), 2u);
    EXPECT_EQ(awake[1].kind, SystemActivity::Kind::woke);
    ASSERT_TRUE(awake[1].observedSession.has_value());
    EXPECT_EQ(awake[1].observedSession->startedAt, Date(1000));
    EXPECT_EQ(awake[1].observedSession->endedAt, Date(1600));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
