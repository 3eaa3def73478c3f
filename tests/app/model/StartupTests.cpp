/*
 * Runs AppModel::start() against prepared preferences, files and faults, and checks what is
 * loaded, which recorders run, whether a capture or the folder setup follows, and what a failure
 * leaves untouched. Preferences and data files are written before the start, because start() reads
 * them. Captures wait until the test finishes them, so a start that captures has to be driven step
 * by step, as startFully() does. After the start, time moves only through the manual clock, and
 * the scheduler looks at it only when the test gives a heartbeat.
 */
#include "CaptureTesting.h"

#include "app/access/RecommendedFolder.h"
#include "core/activity/ActivityFile.h"
#include "core/platform/Paths.h"
#include "core/platform/TrashFolder.h"
#include "support/HandHeartbeat.h"
#include "support/WaitUntil.h"

#include <QTest>

#include <cerrno>
#include <sys/stat.h>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr const char* unreadablePrefix =
    "Kestrune couldn’t read its history. Your existing file has not been overwritten. ";

class StartupTest : public CaptureModelTest {
protected:
    // The model is not loaded yet and has the hand-driven scheduler; loading is left to start().
    AppModel& makeUnstarted() { return make(false, &scheduler); }

    // Setup finished earlier, and the Trash not monitored: the restore at start-up has nothing
    // to grant and answers false.
    void completeSetup() {
        preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
        std::vector<std::string> removed;
        for (const RecommendedFolder& folder : RecommendedFolder::current()) {
            if (Paths::isTrashFolder(folder.path)) {
                removed.push_back(folder.path);
            }
        }
        preferences.setTextList(FolderAccess::removedRecommendedPathsKey, removed);
    }

    void writeJournal(const Journal& journal) {
        // Saves through the same files object that takes the injected faults, so write the journal
        // before setting a fault on it.
        JournalStore(journalPath(), std::nullopt, std::nullopt, files).save(journal);
    }

    // Runs start() to its end, finishing the captures it starts with fresh snapshots.
    void startFully() {
        // Awaiting start() directly would never return once it captures, since nobody would finish
        // the capture. With one capture, the first pass finds it pending and finishes it; the
        // second finds the start over and nothing pending, and leaves the loop.
        auto starting = model->start();
        for (;;) {
            EXPECT_TRUE(waitUntil([&] { return !model->isStarting() || capture.pending() > 0; }));
            if (capture.pending() == 0) {
                break;
            }
            capture.finish(snapshot(clock.now()));
        }
        QCoro::waitFor(std::move(starting));
    }

    // Lets a scheduler check run to its end.
    void beatAndSettle() {
        // The wait ends at a pending capture or when no start is running, so it serves both a
        // check that captures and one that retries the start. A capture is left pending for the
        // test to finish.
        heartbeat.beat();
        EXPECT_TRUE(waitUntil([&] { return capture.pending() > 0 || !model->isStarting(); }));
        ControllableCapture::deliver();
    }

    // Must stay above the scheduler: members are initialised in the order of declaration, and the
    // scheduler's initialiser calls heartbeat.function().
    HandHeartbeat heartbeat;
    CaptureScheduler scheduler{events, heartbeat.function()};
};

// With no preferences stored, the mode is written out as "recording" and the recorders run, but
// the first capture and the history import wait for the folder setup. The scheduler has asked for
// exactly one heartbeat by then.
TEST_F(StartupTest, FirstLaunchLoadsStartsTheRecordersAndOpensFolderSetupWithoutCapturing) {
    AppModel& m = makeUnstarted();
    startFully();

    EXPECT_TRUE(m.loaded());
    EXPECT_FALSE(m.isStarting());
    EXPECT_EQ(preferences.text(AppModel::recordingModeKey), "recording");
    EXPECT_EQ(services.connection->starts, 1);
    EXPECT_EQ(services.battery->starts, 1);
    EXPECT_EQ(services.memory->starts, 1);
    EXPECT_TRUE(m.folderManagerPresented());
    EXPECT_EQ(capture.started, 0);
    EXPECT_FALSE(m.journal().initialHistoryImportCompletedAt);
    EXPECT_EQ(heartbeat.beats.size(), 1u);
}

TEST_F(StartupTest, CompletedSetupWithoutSnapshotImportsAndCapturesAtOnce) {
    // With a manual schedule no capture falls due by time, so the one seen here comes from the
    // journal having no snapshot.
    preferences.set(AppModel::captureScheduleKey, {std::string("manual")});
    completeSetup();
    AppModel& m = makeUnstarted();
    startFully();

    EXPECT_EQ(capture.started, 1);
    EXPECT_EQ(m.journal().snapshots.size(), 1u);
    EXPECT_TRUE(m.journal().initialHistoryImportCompletedAt);
    EXPECT_FALSE(m.folderManagerPresented());
}

TEST_F(StartupTest, ARecentSnapshotWaitsForTheScheduleAndTheHeartbeatCapturesWhenDue) {
    completeSetup();
    Journal journal;
    // Ten minutes old: too recent for a capture at start-up.
    journal.append(snapshot(testNow.addingSeconds(-600)), false);
    writeJournal(journal);
    AppModel& m = makeUnstarted();
    startFully();
    EXPECT_EQ(capture.started, 0);

    // The snapshot is now 600 + 1200 = 1800 seconds old, and the next check finds a capture due.
    clock.advance(20 * 60);
    heartbeat.beat();
    EXPECT_TRUE(waitUntil([&] { return capture.pending() > 0; }));
    capture.finish(snapshot(clock.now()));
    EXPECT_TRUE(waitUntil([&] { return m.journal().snapshots.size() == 2; }));
    EXPECT_EQ(m.observationNow(), clock.now());
}

// The old mode is carried over as a pause: the stored value is rewritten, the leftover key removed
// and the next capture marked as baseline. Setup is complete and the journal empty, which would
// otherwise lead to a capture and an import, so their absence is due to the pause.
TEST_F(StartupTest, FormerPrivateModeStartsPausedShowingTheRecordedActivityOnly) {
    completeSetup();
    preferences.set(AppModel::recordingModeKey, {std::string("privateMode")});
    preferences.setBool("privateUntil", true);
    const std::vector<SystemActivity> recorded = {
        activity(SystemActivity::Kind::woke, testNow.addingSeconds(-60))};
    ActivityFile::write(activityPath(), recorded);
    AppModel& m = makeUnstarted();
    startFully();

    EXPECT_EQ(m.recordingMode(), RecordingMode::paused);
    EXPECT_EQ(preferences.text(AppModel::recordingModeKey), "paused");
    EXPECT_EQ(preferences.value("privateUntil"), nullptr);
    EXPECT_TRUE(baselineNeeded());
    EXPECT_EQ(services.connection->starts, 0);
    EXPECT_EQ(services.memory->starts, 0);
    EXPECT_EQ(m.systemActivity(), recorded);
    EXPECT_EQ(capture.started, 0);
    EXPECT_FALSE(m.journal().initialHistoryImportCompletedAt);
}

// A paused start shows the recorded activity if it can be decoded and otherwise shows none,
// without an activity error. Comparing the bytes proves that the file was not rewritten.
TEST_F(StartupTest, PausedStartIgnoresAnUndecodableActivityFileAndLeavesIt) {
    completeSetup();
    preferences.set(AppModel::recordingModeKey, {std::string("paused")});
    tree.file("data/system-activity.json", "not json");
    AppModel& m = makeUnstarted();
    startFully();

    EXPECT_TRUE(m.loaded());
    EXPECT_TRUE(m.systemActivity().empty());
    EXPECT_FALSE(m.activityError());
    EXPECT_EQ(Files::readFile(activityPath()), bytesOf("not json"));
}

TEST_F(StartupTest, AnUnreadableJournalIsReportedAndRetriedAtEveryCheckUntilItReads) {
    completeSetup();
    Journal journal;
    journal.append(snapshot(testNow.addingSeconds(-60)), false);
    writeJournal(journal);
    // Read before the first start, so the comparison at the end covers the failed starts as well
    // as the one that succeeds.
    const Bytes stored = Files::readFile(journalPath());
    files.failPath("open", "journal.json", EACCES);
    AppModel& m = makeUnstarted();
    startFully();

    ASSERT_TRUE(m.error());
    EXPECT_TRUE(m.error()->starts_with(unreadablePrefix)) << *m.error();
    EXPECT_FALSE(m.loaded());
    EXPECT_EQ(services.connection->starts, 0);
    // Cleared by hand, so an error after the next heartbeat can only be a new report from the
    // retry.
    m.setError(std::nullopt);

    beatAndSettle();
    EXPECT_TRUE(m.error());
    EXPECT_FALSE(m.loaded());

    // The model has to recover by itself from here: the next check loads the journal and takes the
    // error away. No capture follows, as the snapshot is only a minute old.
    files.clearFaults();
    beatAndSettle();
    EXPECT_TRUE(m.loaded());
    EXPECT_FALSE(m.error());
    EXPECT_EQ(m.journal().snapshots.size(), 1u);
    EXPECT_EQ(Files::readFile(journalPath()), stored);
    EXPECT_EQ(capture.started, 0);
}

TEST_F(StartupTest, AFailedMemoryLoadLeavesOnlyTheMemoryHistoryOffAndSaysWhy) {
    Journal journal;
    journal.append(snapshot(testNow.addingSeconds(-60)), false);
    writeJournal(journal);
    AppModel& m = makeUnstarted();
    // Set between building and starting the model, because the history is loaded inside start().
    // The text must arrive as a notice: an error would suggest that the journal had failed.
    services.memory->loadFailure = "The memory history couldn’t be read from “memory.json”.";
    startFully();

    EXPECT_EQ(m.journal().snapshots.size(), 1u);
    EXPECT_TRUE(m.loaded());
    EXPECT_FALSE(m.error());
    EXPECT_EQ(m.notice(), "The memory history couldn’t be read from “memory.json”.");
    EXPECT_EQ(services.connection->starts, 1) << "activity goes on";
}

// Unlike a failed load, this one succeeds and only has something to tell, so the memory history is
// started as usual while the text takes the same way to the notice.
TEST_F(StartupTest, AMemoryHistoryKeptAsideIsSaidAndTheNewOneStarts) {
    AppModel& m = makeUnstarted();
    const std::string kept =
        "The memory history in “memory-history.json” couldn’t be read, so a new one was started. "
        "The old one was kept as “memory-history.unreadable-20260509T061320Z.json”.";
    services.memory->loadNotice = kept;
    startFully();

    EXPECT_TRUE(m.loaded());
    EXPECT_EQ(m.notice(), kept);
    EXPECT_EQ(services.memory->starts, 1) << "the new history records";
}

// A FIFO blocks a plain open until a writer comes. In place of the journal the start fails with
// the store's message and can be retried; in place of the activity file only live activity is
// off. Either way start-up ends and the FIFO stays.
TEST_F(StartupTest, AFifoInPlaceOfADataFileNeverHoldsStartUp) {
    // Each pass removes its FIFO at the end. One left at the journal's path would fail the second
    // start before it reached the activity file.
    for (const bool journal : {true, false}) {
        SCOPED_TRACE(journal ? "journal" : "activity");
        const std::string fifo = journal ? journalPath() : activityPath();
        tree.folder("data");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        AppModel& m = makeUnstarted();
        startFully();
        if (journal) {
            ASSERT_TRUE(m.error());
            EXPECT_TRUE(m.error()->starts_with(unreadablePrefix)) << *m.error();
            // Tells the refusal of a special file from other read failures, which share the same
            // opening words.
            EXPECT_NE(m.error()->find("isn’t a regular file"), std::string::npos) << *m.error();
            EXPECT_FALSE(m.loaded());
        } else {
            EXPECT_TRUE(m.loaded());
            ASSERT_TRUE(m.activityError());
            EXPECT_TRUE(m.activityError()->starts_with(
                "Activity history couldn’t be opened from “" + activityPath() + "”."))
                << *m.activityError();
            EXPECT_EQ(services.connection->starts, 0);
        }
        // Looks at the entry itself without following links, and so shows that start-up did not
        // put a regular file in its place.
        struct stat status {};
        ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        ::unlink(fifo.c_str());
    }
}

// The second call is made while the first is under way and is awaited first, so it must end
// properly too. One load and one monitor start show that the work was not repeated. Setup is not
// completed here, so no capture has to be finished by hand.
TEST_F(StartupTest, OverlappingStartsRunOnce) {
    AppModel& m = makeUnstarted();
    auto first = m.start();
    auto second = m.start();
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(first));

    EXPECT_TRUE(m.loaded());
    EXPECT_EQ(services.memory->loads, 1);
    EXPECT_EQ(services.connection->starts, 1);
}

// The stored request for a check is used up by this start, so it reads false afterwards. The
// restore leads to the import and one capture, yet the folder setup still opens because it was
// never completed.
TEST_F(StartupTest, ARestoreOfPendingDiskAccessImportsCapturesAndThenOpensSetup) {
    preferences.setBool(FolderAccess::diskAccessSetupPendingKey, true);
    preferences.setBool(FolderAccess::diskAccessCheckRequestedKey, true);
    AppModel& m = makeUnstarted();
    startFully();

    EXPECT_EQ(preferences.boolValue(FolderAccess::diskAccessCheckRequestedKey), false);
    EXPECT_TRUE(m.journal().initialHistoryImportCompletedAt);
    EXPECT_EQ(capture.started, 1);
    EXPECT_EQ(m.journal().snapshots.size(), 1u);
    EXPECT_TRUE(m.folderManagerPresented());
}

TEST_F(StartupTest, AStartAfterSetupAddsNoFolderTheUserDidNotChoose) {
    // Every recommended folder exists and can be read, the Trash among them.
    preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
    // completeSetup() is not used, so the Trash is not listed as removed and stays open to being
    // added by mistake. The grants are copied after this call, which makes the user's one folder
    // the whole expected list.
    QCoro::waitFor(access.add({"/data/projects"},
                              [](const std::string&) { return std::set{FolderPurpose::storage}; }));
    const std::vector<FolderGrant> chosen = access.grants();
    AppModel& m = makeUnstarted();
    startFully();

    EXPECT_EQ(access.grants(), chosen);
    EXPECT_FALSE(m.folderManagerPresented());
    EXPECT_EQ(capture.started, 1) << "the first capture of a journal without snapshots";
}

TEST_F(StartupTest, TheSchedulersCheckDuringStartUpStartsNoCapture) {
    preferences.setBool(FolderAccess::diskAccessSetupPendingKey, true);
    preferences.set(AppModel::captureScheduleKey, {std::string("halfHourly")});
    // Keeps the start waiting on the folder check, so the heartbeat arrives in the middle of it.
    // The journal has no snapshot and the schedule is half-hourly, which leaves the running start
    // as the reason for not capturing.
    probe.hold();
    AppModel& m = makeUnstarted();
    auto starting = m.start();
    heartbeat.beat();
    ControllableCapture::deliver();
    EXPECT_TRUE(m.isStarting());
    EXPECT_EQ(capture.started, 0);

    probe.release();
    EXPECT_TRUE(waitUntil([&] { return capture.pending() > 0; }));
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(starting));
    // Still one: the start's own capture, with none added by the earlier heartbeat.
    EXPECT_EQ(capture.started, 1);
}

TEST_F(StartupTest, StoppingTwiceStopsEverythingAndChangesNoState) {
    completeSetup();
    AppModel& m = makeUnstarted();
    startFully();
    const auto mode = m.recordingMode();

    m.stopAutomaticCaptures();
    m.stopAutomaticCaptures();

    // The heartbeat is cancelled only by the first call, while the services are told to stop at
    // each, so their stop() has to bear repetition.
    EXPECT_EQ(heartbeat.cancelled, 1);
    EXPECT_EQ(services.memory->stops, 2);
    EXPECT_EQ(services.connection->stops, 2);
    EXPECT_EQ(services.environment->stops, 2);
    EXPECT_EQ(services.battery->stops, 2);
    EXPECT_TRUE(m.loaded());
    EXPECT_EQ(m.recordingMode(), mode);
    // Stopping is not pausing: the stored mode stays "recording", and the next launch records
    // again.
    EXPECT_EQ(preferences.text(AppModel::recordingModeKey), "recording");

    // An hour is well past the age at which a capture falls due, so the count staying at the
    // start-up capture shows that the scheduler no longer acts on a beat.
    clock.advance(3600);
    heartbeat.beat();
    ControllableCapture::deliver();
    EXPECT_EQ(capture.started, 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
