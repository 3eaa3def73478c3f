/*
 * Checks when CaptureScheduler starts its check. A heartbeat, the application or session becoming
 * active and a wake from sleep each ask for one, but a request that arrives while a check runs is
 * dropped. A heartbeat starts its check directly, whereas the system's announcements do so in
 * tasks that need a pass of the event loop, hence the calls of runTasks(). Checks stay open until
 * a test ends them, which makes overlap and shutdown visible.
 */
#include "app/model/CaptureScheduler.h"

#include "support/FakeSystemEvents.h"
#include "support/HandHeartbeat.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// A check that runs until the test finishes it.
struct ControlledCheck {
    // The returned function points to this object, which must therefore outlive each run started
    // through it.
    CaptureScheduler::Check function() {
        return [this] { return run(); };
    }

    QCoro::Task<> run() {
        ++started;
        QPromise<void>& promise = running.emplace_back();
        promise.start();
        // Taken before the coroutine suspends, because finishOne() removes the promise from the
        // queue. The future shares the promise's state and stays valid after that.
        QFuture<void> done = promise.future();
        co_await done;
        ++finished;
    }

    // Ends the oldest running check and waits until it has returned.
    void finishOne() {
        const int expected = finished + 1;
        running.front().finish();
        running.pop_front();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished == expected; }, 10000));
    }

    int started = 0;
    int finished = 0;
    std::deque<QPromise<void>> running;
};

class CaptureSchedulerTest : public ::testing::Test {
protected:
    ~CaptureSchedulerTest() override {
        // The scheduler goes first so that nothing can start another check while the open ones are
        // ended. Ending them leaves no coroutine waiting on a check that is about to be destroyed.
        scheduler.reset();
        while (!check.running.empty()) {
            check.finishOne();
        }
    }

    int observers() const {
        return events.applicationObservers() + events.didWakeObservers() +
               events.sessionObservers();
    }

    // The announcements' checks start as tasks of their own.
    static void runTasks() { QCoreApplication::processEvents(); }

    FakeSystemEvents events;
    HandHeartbeat heartbeat;
    ControlledCheck check;
    // Declared last because it is built from the events and the heartbeat above it.
    std::unique_ptr<CaptureScheduler> scheduler =
        std::make_unique<CaptureScheduler>(events, heartbeat.function());
};

TEST_F(CaptureSchedulerTest, EveryRequestStartsACheckWhenNoneRuns) {
    const std::vector<std::pair<std::string, std::function<void()>>> requests{
        {"heartbeat", [&] { heartbeat.beat(); }},
        {"application became active", [&] { events.postApplicationBecameActive(); }},
        {"did wake", [&] { events.postDidWake(); }},
        {"session became active", [&] { events.postSessionBecameActive(); }},
    };
    scheduler->start(check.function());
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        const int before = check.started;
        request();
        runTasks();
        EXPECT_EQ(check.started, before + 1);
        // An open check would make the scheduler drop the request of the next round.
        check.finishOne();
    }
}

TEST_F(CaptureSchedulerTest, RequestsArrivingTogetherRunOneCheckAndTheDroppedOnesAreNotQueued) {
    scheduler->start(check.function());

    events.postApplicationBecameActive();
    events.postDidWake();
    events.postSessionBecameActive();
    // The beat starts its check at once. The three announcements made before it still wait in
    // their tasks, and find a check running when their turn comes.
    heartbeat.beat();
    runTasks();
    EXPECT_EQ(check.started, 1);

    heartbeat.beat();
    events.postDidWake();
    runTasks();
    EXPECT_EQ(check.started, 1);

    // Ending the check must not start another for the requests dropped meanwhile; it takes a new
    // beat to do that.
    check.finishOne();
    runTasks();
    EXPECT_EQ(check.started, 1);

    heartbeat.beat();
    EXPECT_EQ(check.started, 2);
}

TEST_F(CaptureSchedulerTest, StartingTwiceKeepsTheFirstCheckAndOneSetOfObservers) {
    ControlledCheck second;
    scheduler->start(check.function());
    scheduler->start(second.function());

    EXPECT_EQ(heartbeat.beats.size(), 1u);
    EXPECT_EQ(events.applicationObservers(), 1);
    EXPECT_EQ(events.didWakeObservers(), 1);
    EXPECT_EQ(events.sessionObservers(), 1);
    // The scheduler has no use for the announcement that the computer is about to sleep, only for
    // the one that it woke.
    EXPECT_EQ(events.willSleepObservers(), 0);
    events.postDidWake();
    runTasks();
    EXPECT_EQ(check.started, 1);
    EXPECT_EQ(second.started, 0);
}

TEST_F(CaptureSchedulerTest, StopLetsARunningCheckEndAndStartsNoMore) {
    scheduler->start(check.function());
    heartbeat.beat();
    ASSERT_EQ(check.started, 1);

    scheduler->stop();
    EXPECT_EQ(heartbeat.cancelled, 1);
    EXPECT_EQ(observers(), 0);
    // Stopping does not cut off a check in progress: it still runs to its end.
    check.finishOne();

    heartbeat.beat();
    events.postApplicationBecameActive();
    events.postDidWake();
    events.postSessionBecameActive();
    runTasks();
    EXPECT_EQ(check.started, 1);
}

TEST_F(CaptureSchedulerTest, StartAfterStopInstallsEverythingAgainWithTheNewCheck) {
    ControlledCheck second;
    scheduler->start(check.function());
    scheduler->stop();
    scheduler->start(second.function());

    // The fake keeps an entry for each start, also after cancelling, so two starts give 2 while
    // only one is cancelled.
    EXPECT_EQ(heartbeat.beats.size(), 2u);
    EXPECT_EQ(heartbeat.cancelled, 1);
    EXPECT_EQ(observers(), 3);
    events.postSessionBecameActive();
    runTasks();
    EXPECT_EQ(check.started, 0);
    EXPECT_EQ(second.started, 1);
    // This check is local and goes before the fixture's destructor runs, which ends only the runs
    // of the fixture's own check. Its run has to end here.
    second.finishOne();
}

TEST_F(CaptureSchedulerTest, AGoneSchedulerIsNeverCalledBack) {
    scheduler->start(check.function());
    // Announced, but their tasks have not run yet.
    events.postApplicationBecameActive();
    events.postDidWake();

    // The tasks of both announcements are still queued, so they run after the scheduler is gone
    // and must notice that without using it.
    scheduler.reset();
    EXPECT_EQ(heartbeat.cancelled, 1);
    EXPECT_EQ(observers(), 0);
    heartbeat.beat();
    runTasks();
    EXPECT_EQ(check.started, 0);
}

TEST_F(CaptureSchedulerTest, AGoneSchedulerLetsItsRunningCheckEnd) {
    scheduler->start(check.function());
    heartbeat.beat();
    scheduler.reset();
    // The running check does not depend on the scheduler that started it and can still finish.
    check.finishOne();
    EXPECT_EQ(check.finished, 1);
}

TEST(CaptureSchedulerTimerHeartbeatTest, BeatsRepeatedlyUntilCancelled) {
    // A zero interval fires on every pass of the event loop: no waiting for real time.
    int beats = 0;
    const auto cancel =
        CaptureScheduler::timerHeartbeat(std::chrono::milliseconds(0))([&] { ++beats; });
    // Three passes for at least two beats: one beat alone would not show that the timer repeats.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
    }
    EXPECT_GE(beats, 2);

    cancel();
    // Read after cancelling, so beats from the passes above do not count against it.
    const int atCancel = beats;
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(beats, atCancel);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
