/*
 * Runs PowerActivityMonitor against a temporary folder, a fake sleep and wake center, a manual
 * clock and a file layer that can be told to fail. An event travels from the center to the
 * monitor, which asks for a battery reading, builds the record once the reading arrives, writes
 * the list to disk and then calls the recorded callback, or the failure callback if the write
 * failed. The tests compare three views that must agree: records(), the callback's lists and the
 * file itself. Tests may start several monitors on the same file in turn to check what survives
 * between them.
 */
#include "core/activity/PowerActivityMonitor.h"

#include "core/activity/ActivityFile.h"
#include "support/FakeSleepWakeCenter.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;
using Notification = SleepWakeCenter::Kind;

// 2026-12-14 09:00:05 UTC
constexpr Date startTime = Date::fromUnix(1797238805);

// The number becomes the timestamp and the id is random, so two calls with the same number give
// different records.
SystemActivity activity(int number, Kind kind = Kind::networkChanged) {
    return SystemActivity::make(Uuid::random(), Date(number), kind);
}

// Timestamps run from 0 to count - 1, oldest first, so an index in the list equals its record's
// time.
std::vector<SystemActivity> activities(int count) {
    std::vector<SystemActivity> records;
    for (int number = 0; number < count; ++number) {
        records.push_back(activity(number));
    }
    return records;
}

// Holds the surroundings of a monitor and what it reported. GoogleTest builds a new fixture for
// each test, so files, observers and the collected lists do not leak from one test to the next.
class PowerActivityMonitorTest : public ::testing::Test {
protected:
    // The callbacks capture this fixture, so a monitor must not outlive the test. Monitors started
    // in the same test share the file, the center and the collected lists. Construction throws if
    // the stored file can be neither read nor moved aside.
    std::unique_ptr<PowerActivityMonitor> start() {
        return std::make_unique<PowerActivityMonitor>(
            file, center,
            [this](const std::vector<SystemActivity>& records) { recorded.push_back(records); },
            [this](const Error& error) { failures.push_back(error.what()); },
            [this](Kind, PowerActivityMonitor::BatteryDone done) {
                // Holding the callback back lets a test answer readings late or out of order.
                // Otherwise the reading is answered at once, with the value that `battery` has at
                // that moment.
                if (holdReadings) {
                    held.push_back(std::move(done));
                } else {
                    done(battery);
                }
            },
            clock, faulty);
    }

    // Reads the file afresh, so a check against it does not depend on the monitor's memory.
    std::vector<SystemActivity> onDisk() const { return ActivityFile::read(file); }

    // Must stay ahead of the two paths, which are computed from it: members are initialized in the
    // order of their declaration.
    FixtureTree tree;
    std::string folder = tree.path("Data/Kestrune");
    std::string file = tree.path("Data/Kestrune/system-activity.json");
    FakeSleepWakeCenter center;
    // Time moves only when a test advances it, which makes timestamps and the names of kept files
    // predictable.
    ManualClock clock{startTime};
    FaultyFiles faulty;
    // Absent until a test sets it, which stands for an event without a battery reading.
    std::optional<BatteryObservation> battery;
    // While set, readings wait in `held` until the test hands them over.
    bool holdReadings = false;
    std::vector<PowerActivityMonitor::BatteryDone> held;
    // One element per callback, and each element is the full list at that time, not just the new
    // record.
    std::vector<std::vector<SystemActivity>> recorded;
    std::vector<std::string> failures;
};

TEST_F(PowerActivityMonitorTest, WithoutAFileItStartsEmptyAndTheFirstRecordCreatesPrivateFiles) {
    // A umask of 0 takes no permission bits away, so the 0700 and 0600 checked below must come
    // from the modes the monitor asks for.
    UmaskGuard umask(0);
    auto recorder = start();
    EXPECT_TRUE(recorder->records().empty());
    EXPECT_EQ(recorder->keptUnreadableFile(), std::nullopt);
    // Starting alone creates nothing, not even the outer folder; that waits for the first record.
    EXPECT_FALSE(std::filesystem::exists(tree.path("Data")));

    // The file's mode is right from its creation: no separate step sets it afterwards.
    faulty.failPath("chmod", "system-activity", EPERM);
    const auto first = activity(1);
    recorder->record(first);
    const std::vector<SystemActivity> expected{first};
    EXPECT_EQ(recorder->records(), expected);
    EXPECT_EQ(recorded, std::vector<std::vector<SystemActivity>>{expected});
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(modeOf(tree.path("Data")), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(PowerActivityMonitorTest, KeepsTheNewestTwoThousandRecordsInOrder) {
    // One more than the limit, with times 0 to 2000. Loading drops stored[0], so the list starts
    // at stored[1].
    const auto stored = activities(2001);
    tree.file("Data/Kestrune/system-activity.json", ActivityFile::encode(stored));
    auto recorder = start();
    ASSERT_EQ(recorder->records().size(), 2000u);
    EXPECT_EQ(recorder->records().front(), stored[1]);
    EXPECT_EQ(recorder->records().back(), stored[2000]);

    const auto newest = activity(5000);
    // The list is full at this point, so appending pushes out stored[1] and the file then starts
    // at stored[2]. The former last record moves to index 1998 and the new one takes 1999.
    recorder->record(newest);
    const auto written = onDisk();
    ASSERT_EQ(written.size(), 2000u);
    EXPECT_EQ(written.front(), stored[2]);
    EXPECT_EQ(written[1998], stored[2000]);
    EXPECT_EQ(written.back(), newest);
    EXPECT_EQ(recorder->records(), written);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], written);
}

TEST_F(PowerActivityMonitorTest, AFileThatDoesNotDecodeIsKeptAsideAndANewHistoryStarts) {
    // Decoding errors of every sort are the activity file's own tests; here, one bad record among
    // good ones, and bytes that are not even text.
    const std::string badRecord =
        R"([{"id":"00000000-0000-4000-8000-000000000001","timestamp":1,"kind":"woke"},)"
        R"({"id":"00000000-0000-4000-8000-000000000002","timestamp":2,"kind":"Woke"}])";
    // The length 4 is needed because the bytes start with a zero byte, where a plain C string
    // would end. In the first text just the kind "Woke" with a capital letter is wrong, yet the
    // whole file is set aside, including its good record.
    for (const std::string& bytes : {badRecord, std::string("\x00\xff{[", 4)}) {
        SCOPED_TRACE(bytes);
        // Clears the kept file of the previous round; otherwise its name would be taken and the
        // next one would get a number.
        std::filesystem::remove_all(folder);
        tree.file("Data/Kestrune/system-activity.json", bytes);

        auto recorder = start();
        EXPECT_TRUE(recorder->records().empty());
        // The name carries the manual clock's time in UTC, written without separators.
        const std::string kept = "system-activity.unreadable-20261214T090005Z.json";
        EXPECT_EQ(recorder->keptUnreadableFile(), kept);
        EXPECT_EQ(contents(folder + "/" + kept), bytes);
        // A single entry shows that the file was moved and not copied, and that no empty history
        // was written in its place.
        EXPECT_EQ(entriesUnder(folder), std::set<std::string>{kept});

        // The first record creates a new history file and must leave the kept one untouched.
        recorder->record(activity(1));
        EXPECT_EQ(onDisk().size(), 1u);
        EXPECT_EQ(contents(folder + "/" + kept), bytes);
    }
}

TEST_F(PowerActivityMonitorTest, ASecondUnreadableFileInTheSameSecondGetsTheNextFreeName) {
    tree.file("Data/Kestrune/system-activity.json", "first");
    // This monitor is temporary and is gone at the end of the statement, before the second file is
    // written.
    EXPECT_EQ(start()->keptUnreadableFile(), "system-activity.unreadable-20261214T090005Z.json");
    tree.file("Data/Kestrune/system-activity.json", "second");
    tree.file("Data/Kestrune/system-activity.unreadable-20261214T090005Z-2.json", "taken");
    auto recorder = start();
    // The plain name is in use from the first start and "-2" was planted by the test, so the
    // search arrives at "-3". Numbering begins at 2.
    EXPECT_EQ(recorder->keptUnreadableFile(), "system-activity.unreadable-20261214T090005Z-3.json");
    EXPECT_EQ(contents(folder + "/system-activity.unreadable-20261214T090005Z.json"), "first");
    EXPECT_EQ(contents(folder + "/system-activity.unreadable-20261214T090005Z-2.json"), "taken");
    EXPECT_EQ(contents(folder + "/system-activity.unreadable-20261214T090005Z-3.json"), "second");
    // The message names the file and where it went.
    EXPECT_EQ(unreadableActivityHistoryMessage(folder + "/system-activity.json",
                                               *recorder->keptUnreadableFile()),
              "Activity history couldn’t be read from “" + folder +
                  "/system-activity.json”. It was kept as “" + folder +
                  "/system-activity.unreadable-20261214T090005Z-3.json” and a new history was "
                  "started.");
}

TEST_F(PowerActivityMonitorTest, AReadErrorOrAFailedMoveFailsTheStartAndLeavesTheFileAlone) {
    // The first file is valid but cannot be read, so it must not be mistaken for an undecodable
    // one and set aside. In the second the move fails, and going on would risk overwriting the old
    // content with a new history.
    const struct {
        const char* situation;
        std::string bytes;
        const char* operation;
    } cases[] = {
        {"the file cannot be read", ActivityFile::encode(activities(3)), "read"},
        {"an undecodable file cannot be moved", "not json", "renameNoReplace"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        tree.file("Data/Kestrune/system-activity.json", testCase.bytes);
        faulty.failCall(testCase.operation, 1, EIO);
        EXPECT_THROW(start(), FileError);
        faulty.clearFaults();
        EXPECT_EQ(contents(file), testCase.bytes);
        EXPECT_EQ(entriesUnder(folder), std::set<std::string>{"system-activity.json"});
        // The failed start leaves no observer behind that could call into a monitor that was never
        // completed.
        EXPECT_EQ(center.observerCount(), 0u);
    }
}

TEST_F(PowerActivityMonitorTest, RefusedCollectionRecordsNothingAndOpensNoSleep) {
    auto recorder = start();
    // The permission is asked for when something happens, so a test can change it while the
    // monitor runs. A refusal is silent: neither callback is called and no file appears.
    recorder->collectionAllowed = [] { return false; };
    recorder->record(activity(1));
    center.post(Notification::willSleep);
    EXPECT_TRUE(recorder->records().empty());
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(std::filesystem::exists(file));

    recorder->collectionAllowed = [] { return true; };
    clock.advance(600);
    center.post(Notification::didWake);
    ASSERT_EQ(recorder->records().size(), 1u);
    EXPECT_EQ(recorder->records()[0].kind, Kind::woke);
    // The sleep was refused and left no start time. The wake 600 seconds later is recorded, but
    // without a session.
    EXPECT_EQ(recorder->records()[0].observedSession, std::nullopt);
}

// Sleeps at 0 and 30 seconds and a wake at 300. The session runs from the first sleep, so it lasts
// 300 seconds and not 270, and it carries the battery reading of that first sleep.
TEST_F(PowerActivityMonitorTest, SleepsAndWakesAreRecordedWithTheIntervalFromTheFirstSleep) {
    auto recorder = start();
    const auto atSleep = BatteryObservation::make(false, 80, false, false);
    const auto atWake = BatteryObservation::make(true, 75, true, false);

    battery = atSleep;
    center.post(Notification::willSleep);
    // On disk before the handler has returned, so before the computer sleeps.
    ASSERT_EQ(onDisk().size(), 1u);
    // The second sleep gets no reading. Its record must show that as absent instead of repeating
    // the earlier value, and the open session must keep its own reading.
    battery.reset();
    clock.advance(30);
    center.post(Notification::willSleep);
    battery = atWake;
    clock.advance(270);
    center.post(Notification::didWake);

    const auto& records = recorder->records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, Kind::sleepRequested);
    EXPECT_EQ(records[0].timestamp, startTime);
    EXPECT_EQ(records[0].powerObservation, atSleep);
    EXPECT_EQ(records[1].kind, Kind::sleepRequested);
    EXPECT_EQ(records[1].powerObservation, std::nullopt);
    auto wake = SystemActivity::make(records[2].id, startTime.addingSeconds(300), Kind::woke);
    wake.powerObservation = atWake;
    wake.observedSession =
        ObservedSession::make(startTime, startTime.addingSeconds(300), atSleep, atWake);
    EXPECT_EQ(records[2], wake);
    EXPECT_EQ(onDisk(), records);
}

// Events keep their place in line from the moment they occur, whatever order their readings come
// back in.
TEST_F(PowerActivityMonitorTest, ReadingsThatArriveLateAreRecordedInTheOrderOfTheEvents) {
    auto recorder = start();
    const auto atSleep = BatteryObservation::make(false, 80, false, false);
    const auto atWake = BatteryObservation::make(true, 75, true, false);
    holdReadings = true;
    center.post(Notification::willSleep);
    clock.advance(300);
    center.post(Notification::didWake);
    ASSERT_EQ(held.size(), 2u);

    // The wake's reading comes first; it waits for the sleep's.
    held[1](atWake);
    EXPECT_TRUE(recorder->records().empty());
    // This one answer releases both records: the sleep's, and then the wake's, which was ready but
    // blocked behind it.
    held[0](atSleep);
    const auto& records = recorder->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, Kind::sleepRequested);
    EXPECT_EQ(records[0].timestamp, startTime);
    EXPECT_EQ(records[0].powerObservation, atSleep);
    EXPECT_EQ(records[1].kind, Kind::woke);
    // The time is that of the event. The clock also stands at 300 when the sleep's reading
    // arrives, yet the sleep keeps its start time.
    EXPECT_EQ(records[1].timestamp, startTime.addingSeconds(300));
    EXPECT_EQ(records[1].observedSession,
              ObservedSession::make(startTime, startTime.addingSeconds(300), atSleep, atWake));
    EXPECT_EQ(onDisk(), records);
}

TEST_F(PowerActivityMonitorTest, ReadingsArrivingAfterStopOrAfterTheMonitorWentAreDropped) {
    auto recorder = start();
    holdReadings = true;
    center.post(Notification::willSleep);
    // The request for a reading is still open here. Its answer after the stop must not add a
    // record.
    recorder->stop();
    held[0](battery);
    EXPECT_TRUE(recorder->records().empty());

    auto later = start();
    center.post(Notification::willSleep);
    // Destroys the monitor while its reading is outstanding, so the callback must notice that its
    // owner is gone. Its index is 1 because the stopped monitor no longer observes and `held`
    // still contains its earlier request.
    later.reset();
    held[1](battery);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PowerActivityMonitorTest, StoppingForgetsTheOpenSleepAndEndsObserving) {
    auto recorder = start();
    // A running monitor has two observers, and both stopping and destruction must remove them.
    EXPECT_EQ(center.observerCount(), 2u);
    center.post(Notification::willSleep);
    recorder->stop();
    EXPECT_EQ(center.observerCount(), 0u);
    center.post(Notification::didWake);
    // Still the one sleep record: the wake posted after stop() did not reach the monitor.
    EXPECT_EQ(recorder->records().size(), 1u);
    // record() still works after stopping.
    recorder->record(activity(1));
    EXPECT_EQ(recorder->records().size(), 2u);
    recorder.reset();

    // A later recorder has no open sleep start; dropping it also ends its observing.
    {
        auto later = start();
        EXPECT_EQ(later->records().size(), 2u);
        center.post(Notification::didWake);
        ASSERT_EQ(later->records().size(), 3u);
        // The file loaded here contains a sleep request, but an open sleep lives just in memory.
        // The wake therefore gets no session rather than one reaching back into an earlier run.
        EXPECT_EQ(later->records().back().observedSession, std::nullopt);
    }
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(PowerActivityMonitorTest, AFailedWriteLosesTheRecordAndChangesNothing) {
    // JSON has no way to write NaN, so this record fails while being encoded, before a file is
    // touched.
    auto nan = activity(2);
    nan.timestamp = Date(std::nan(""));
    // The operation names the step that is made to fail, in the order in which a write goes
    // through them. An empty name plants no fault; there the record itself is the cause.
    const struct {
        const char* situation;
        const char* operation;
        SystemActivity record;
    } cases[] = {
        {"the folder cannot be created", "mkdir", activity(2)},
        {"the temporary file cannot be created", "open", activity(2)},
        {"the data cannot be written", "write", activity(2)},
        {"the data cannot be synced", "fsync", activity(2)},
        {"the file cannot be replaced", "rename", activity(2)},
        {"the record cannot be encoded", "", nan},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        // Each case starts from nothing, and the collected lists are emptied so that the counts
        // below belong to this case alone.
        std::filesystem::remove_all(tree.path("Data"));
        recorded.clear();
        failures.clear();
        auto recorder = start();
        const auto first = activity(1);
        recorder->record(first);
        // The first record has already created the folder. It has to be removed again, or the next
        // write would have no reason to call mkdir and the fault would not occur.
        if (std::string(testCase.operation) == "mkdir") {
            std::filesystem::remove_all(tree.path("Data"));
        }
        const std::string before = contents(file);

        if (*testCase.operation) {
            faulty.failCall(testCase.operation, 1, EIO);
        }
        recorder->record(testCase.record);
        faulty.clearFaults();
        // One failure is reported, and the recorded callback has still been called just once, for
        // the first record.
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorder->records(), std::vector<SystemActivity>{first});
        EXPECT_EQ(contents(file), before);

        // The next record is appended to the unchanged list.
        const auto third = activity(3);
        // The write uses the list in memory, so the file ends up with both records even in the
        // mkdir case, where the first file was deleted. The lost record is not tried again.
        recorder->record(third);
        EXPECT_EQ(recorder->records(), (std::vector<SystemActivity>{first, third}));
        EXPECT_EQ(onDisk(), recorder->records());
        EXPECT_EQ(failures.size(), 1u);
    }
}

// By the time the folder is synced the new file has already replaced the old one. Reporting a
// failure then would make the list in memory disagree with the file.
TEST_F(PowerActivityMonitorTest, AFolderSyncFailureAfterTheReplaceCountsAsWritten) {
    auto recorder = start();
    recorder->record(activity(1));
    faulty.failCall("syncFolder", 1, EIO);
    const auto second = activity(2);
    recorder->record(second);
    EXPECT_TRUE(failures.empty());
    // Both writes reached the recorded callback, so the second counts as a success in spite of the
    // sync error.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorder->records().back(), second);
    EXPECT_EQ(onDisk(), recorder->records());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
