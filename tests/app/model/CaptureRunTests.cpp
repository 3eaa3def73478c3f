/*
 * Drives AppModel's capture run from request to stored snapshot, and through the ways it can be
 * refused, dropped, abandoned or fail. Most tests start a scan, wait until it reaches the
 * fixture's controllable capture, end that capture by hand and then wait for the scan, so a change
 * can be placed between any two of these steps. Journal writes go through the fixture's file seam,
 * which lets a test hold or fail them. Each call of make() replaces the model, while the capture
 * counter, preferences and fixture folder last for the whole test, so loops compare counters with
 * their value at the start of the round.
 */
#include "CaptureTesting.h"

#include "app/access/AdditionalHistoryOptions.h"
#include "app/storage/StorageHistoryService.h"
#include "core/platform/Paths.h"
#include "core/storage/StorageHistory.h"
#include "support/FileChecks.h"
#include "support/SettledMemory.h"
#include "support/WaitUntil.h"

#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// Ten days before the tests' noon: far enough apart that a comparison adds a "Captures Resumed"
// gap.
const Date longAgo = testNow.addingSeconds(-10 * 86400);

// A journal holding one capture from longAgo, taken every 30 minutes.
Journal journalFromLongAgo() {
    Snapshot earlier = snapshot(longAgo);
    // Ten days are 864000 seconds, or 480 of these 1800-second intervals, so the time up to
    // testNow is far longer than the schedule explains.
    earlier.expectedCaptureInterval = 1800;
    Journal journal;
    journal.append(earlier, false);
    return journal;
}

class CaptureRunTest : public CaptureModelTest {};

// One state in which a capture must not start: arrange puts a newly made model into it, and name
// labels the failures of that round.
struct Refusal {
    const char* name;
    std::function<void(AppModel&)> arrange;
    bool allowDuringFolderSetup = false;
};

TEST_F(CaptureRunTest, EachBusyStateRefusesTheCaptureQuietly) {
    const Refusal refusals[] = {
        {"paused", [](AppModel& m) { m.setRecordingMode(RecordingMode::paused); }},
        {"not loaded", [](AppModel& m) { m.setLoaded(false); }},
        {"checking access",
         [](AppModel& m) { AppModelProbe::setIsCheckingRecommendedAccess(m, true); }},
        {"reading an import", [](AppModel& m) { m.setIsReadingImport(true); }},
        {"sheet open", [](AppModel& m) { m.setSaveSnapshotPresented(true); }},
        {"folder setup shown", [](AppModel& m) { m.setFolderManagerPresented(true); }},
        {"managing folders", [](AppModel& m) { m.setIsManagingFolders(true); }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // make() destroys the model of the round before, so a reference to it must not be kept
        // from one round to the next.
        AppModel& m = make();
        refusal.arrange(m);
        const int before = capture.started;
        // A refused scan ends by itself. Were the state not to refuse, the scan would reach a
        // capture that nothing in this loop ends.
        QCoro::waitFor(m.scan());
        EXPECT_EQ(capture.started, before);
        EXPECT_FALSE(m.isScanning());
        // Refusing is quiet: a capture that was merely not allowed to start must not show the user
        // an error.
        EXPECT_FALSE(m.error());
    }
}

TEST_F(CaptureRunTest, FolderSetupRefusesOnlyWhenNotAllowed) {
    AppModel& m = make();
    m.setIsManagingFolders(true);
    // The same state refuses a plain scan() in the table above; here the argument is the only
    // difference, and the capture starts and is stored.
    auto running = startScan(true);
    EXPECT_EQ(capture.started, 1);
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(m.journal().snapshots.size(), 1u);
}

TEST_F(CaptureRunTest, ASecondRequestWhileOneRunsIsRefused) {
    AppModel& m = make();
    auto first = startScan();
    // The first capture is still open, so this call can return only because it is refused. The
    // scanning flag must stay set afterwards, since it belongs to the first run.
    QCoro::waitFor(m.scan());
    EXPECT_EQ(capture.started, 1);
    EXPECT_TRUE(m.isScanning());
    EXPECT_EQ(m.recordingStatus(), "Observing…");
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(first));
    EXPECT_FALSE(m.isScanning());
}

TEST_F(CaptureRunTest, ASaveUnderWayRefusesTheCapture) {
    AppModel& m = make();
    m.setSaveSnapshotPresented(true);
    // Preparing the draft runs a capture of its own, which the next line ends. It is the one
    // capture counted further down.
    auto drafting = m.prepareSnapshotDraft();
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(drafting));

    // Hold the journal write until the refusal has been tested.
    std::promise<void> gate;
    // The hook keeps its own copy of the shared future, so its wait does not depend on this local.
    // If an assertion leaves the test early, destroying the unfulfilled promise also makes the
    // future ready and releases the writer.
    std::shared_future<void> opened = gate.get_future().share();
    files.beforeNext("open", [opened] { opened.wait(); });
    auto saving = m.saveNamedSnapshot("Before");
    ASSERT_TRUE(m.isSaving());
    // An open sheet refuses captures too. Closing it leaves the save under way as the reason for
    // the refusal.
    m.setSaveSnapshotPresented(false);
    QCoro::waitFor(m.scan());
    // Still 1, from the draft: the refused scan added none.
    EXPECT_EQ(capture.started, 1);
    // This has to come before the wait for the save, because the writer is blocked until the gate
    // opens and the save could not end.
    gate.set_value();
    EXPECT_TRUE(QCoro::waitFor(std::move(saving)));
}

TEST_F(CaptureRunTest, ASavedCaptureIsPublishedWithItsFields) {
    AppModel& m = make();
    // Left over on purpose: a successful save has to clear it, which is checked below.
    m.setError("earlier failure");
    m.setCaptureSchedule(CaptureSchedule::daily);
    // The clock moves 5 seconds past the snapshot's date, so the check of observationNow() can
    // tell the time of the save from the date of the capture.
    clock.setNow(testNow.addingSeconds(5));
    Snapshot made = snapshot(testNow);
    made.captureDuration = 2;
    made.coverage.issues = {"capture issue"};
    scanOnce(made);

    ASSERT_EQ(m.journal().snapshots.size(), 1u);
    const Snapshot& saved = m.journal().snapshots.back();
    EXPECT_EQ(saved.additionalReports, std::vector<MetadataReport>{})
        << "no extra source gives an empty, present list";
    EXPECT_EQ(saved.captureDuration, 2.0);
    // The capture function left this to the model, which fills it from the schedule: daily is 24 ×
    // 3600 = 86400 seconds.
    EXPECT_EQ(saved.expectedCaptureInterval, 86400.0);
    EXPECT_TRUE(saved.operatingSystem);
    ASSERT_FALSE(saved.coverage.issues.empty());
    EXPECT_EQ(saved.coverage.issues.front(), "capture issue") << "folder issues come after";
    EXPECT_FALSE(m.error());
    EXPECT_EQ(m.observationNow(), testNow.addingSeconds(5));
    EXPECT_FALSE(m.scanProgress().stage());
    // A separate store reads the file again, so this checks what was written and not what the
    // model holds in memory.
    EXPECT_EQ(JournalStore(journalPath()).load().snapshots.size(), 1u) << "on disk before shown";
}

// The quit waits for these: the storage history's update of the saved capture is on disk too.
TEST_F(CaptureRunTest, FinishingTheHistoryWritesWaitsForTheStorageHistorysWrite) {
    AppModel& m = make();
    scanOnce(snapshot(testNow));
    QCoro::waitFor(finishHistoryWrites(m));
    const std::string written = contents(tree.path("data/storage-history.json"));
    EXPECT_EQ(decodeStorageHistory(written).captures.size(), 1u);
}

TEST_F(CaptureRunTest, AManualScheduleLeavesTheExpectedIntervalOut) {
    AppModel& m = make();
    m.setCaptureSchedule(CaptureSchedule::manual);
    scanOnce(snapshot(testNow));
    // A manual schedule has no interval, so the field stays absent instead of holding zero.
    EXPECT_FALSE(m.journal().snapshots.back().expectedCaptureInterval);
}

TEST_F(CaptureRunTest, ExtraSourcesComeOffTheMainThreadWithTheirIssuesFirst) {
    const Paths::ScopedHome home(tree.folder("home"));
    // The entry names a folder where the key lists files, so reading it gives a report with an
    // issue, and the order of the issues can be checked.
    preferences.setTextList(AdditionalHistoryOptions::filesKey, {tree.folder("conf.d")});
    AppModel& withFiles = make();
    std::vector<std::optional<std::string>> stages;
    // Records each change of stage, with nullopt for the clearing at the end. The controlled
    // capture sets no stage, so the two expected entries come from the run itself.
    QObject::connect(&withFiles.scanProgress(), &CaptureProgress::stageChanged,
                     [&] { stages.push_back(withFiles.scanProgress().stage()); });

    auto running = startScan();
    Snapshot made = snapshot(testNow);
    made.captureDuration = 2;
    capture.finish(made);
    QCoro::waitFor(std::move(running));

    ASSERT_EQ(withFiles.journal().snapshots.size(), 1u);
    const Snapshot& saved = withFiles.journal().snapshots.back();
    ASSERT_TRUE(saved.additionalReports);
    ASSERT_EQ(saved.additionalReports->size(), 1u);
    ASSERT_TRUE(saved.additionalReports->front().issue);
    ASSERT_GE(saved.coverage.issues.size(), 2u) << "the folder-access issues follow";
    EXPECT_EQ(saved.coverage.issues.front(), *saved.additionalReports->front().issue);
    // Reading the extra sources may add to the capture's own 2 seconds but must not replace them.
    // An absent duration counts as 0 and fails.
    EXPECT_GE(saved.captureDuration.value_or(0), 2.0);
    EXPECT_EQ(stages, (std::vector<std::optional<std::string>>{
                          std::string("Scanning Additional History"), std::nullopt}));
}

// With the flag clear, the new capture is compared with the one from ten days earlier and at least
// the gap becomes an event. With the flag set, the capture is stored as a new starting point
// without events. Either way the save uses the flag up.
TEST_F(CaptureRunTest, TheBaselineFlagDecidesWhetherTheCaptureIsCompared) {
    for (const bool baseline : {false, true}) {
        SCOPED_TRACE(baseline);
        AppModel& m = make();
        m.setJournal(journalFromLongAgo());
        preferences.setBool(AppModel::needsRecordingBaselineKey, baseline);
        scanOnce(snapshot(testNow));
        EXPECT_EQ(m.journal().snapshots.size(), 2u);
        // One comparison covers both rounds: events must be empty exactly when the baseline flag
        // was set.
        EXPECT_EQ(m.journal().events.empty(), baseline);
        EXPECT_FALSE(baselineNeeded());
    }
}

TEST_F(CaptureRunTest, AFailedSaveKeepsJournalFileAndBaselineFlag) {
    AppModel& m = make();
    scanOnce(snapshot(longAgo));
    // Set after the first scan, because a successful save clears the flag. The failed save that
    // follows must leave it set, so that the next capture still starts afresh.
    preferences.setBool(AppModel::needsRecordingBaselineKey, true);
    // The fault sits on the folder that holds journal.json, so the second capture itself succeeds
    // and only its save fails.
    files.failPath("open", tree.path("data"), EACCES);
    scanOnce(snapshot(testNow));

    ASSERT_TRUE(m.error());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The reason after it comes from the system, so only its presence is checked, by length.
    EXPECT_EQ(m.error()->rfind("The observation couldn’t be saved. ", 0), 0u) << *m.error();
    EXPECT_GT(m.error()->size(), std::string("The observation couldn’t be saved. ").size());
    EXPECT_EQ(m.journal().snapshots.size(), 1u);
    EXPECT_TRUE(baselineNeeded());
    EXPECT_EQ(m.menuSymbol(), "exclamationmark.circle");
    files.clearFaults();
    // The file still holds the first capture alone: the failed save neither damaged nor extended
    // it.
    EXPECT_EQ(JournalStore(journalPath()).load().snapshots.size(), 1u);
}

TEST_F(CaptureRunTest, AFailedCaptureReportsItsError) {
    AppModel& m = make();
    auto running = startScan();
    capture.fail("The disk went away.");
    QCoro::waitFor(std::move(running));
    // A failed capture gets the same opening sentence as a failed save, followed by the message of
    // the exception.
    EXPECT_EQ(m.error(), "The observation couldn’t be saved. The disk went away.");
    EXPECT_FALSE(m.isScanning());
    EXPECT_FALSE(m.scanProgress().stage());
}

TEST_F(CaptureRunTest, ACaptureThatNeverEndsIsAbandonedAndTheNextOneRunsAndNamesIt) {
    AppModel& m = make();
    // The controlled capture stays open until a test ends it, so with a limit of 1 millisecond the
    // run ends by giving up on it.
    AppModelProbe::setCaptureLimit(m, std::chrono::milliseconds(1));
    // The stage a folder that never answers leaves showing.
    m.scanProgress().setStage("Scanning Projects…");
    auto running = startScan();
    QCoro::waitFor(std::move(running));
    EXPECT_FALSE(m.isScanning()) << "the capture that never returned no longer holds the flag";
    ASSERT_TRUE(m.error());
    EXPECT_NE(m.error()->find("“Scanning Projects…”"), std::string::npos) << *m.error();
    EXPECT_FALSE(m.scanProgress().stage());

    // The next capture runs; its coverage names the stage the abandoned one never left.
    AppModelProbe::setCaptureLimit(m, std::chrono::hours(1));
    auto next = startScan();
    // Captures end in the order they started, so this late result goes to the abandoned one, and
    // the call after it ends the new one. Only the second snapshot may reach the journal.
    capture.finish(snapshot(testNow.addingSeconds(-1)));
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(next));
    ASSERT_EQ(m.journal().snapshots.size(), 1u) << "the abandoned capture is never saved";
    const std::vector<std::string>& issues = m.journal().snapshots.back().coverage.issues;
    // Exactly one issue may name the stage: none would hide the abandoned capture, and two would
    // report it twice.
    EXPECT_EQ(std::count_if(issues.begin(), issues.end(),
                            [](const std::string& issue) {
                                return issue.find("“Scanning Projects…”") != std::string::npos;
                            }),
              1);
    EXPECT_FALSE(m.error());
}

TEST_F(CaptureRunTest, PausingDuringTheCaptureDropsItWithoutErrorOrFollowUp) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        AppModel& m = make();
        const int before = capture.started;
        auto running = startScan();
        // The pause comes after the capture has started, so the run is not refused at its start
        // but has to drop its outcome, be it a snapshot or an error.
        m.setRecordingMode(RecordingMode::paused);
        if (fails) {
            capture.fail("Stopped.");
        } else {
            capture.finish(snapshot(testNow));
        }
        QCoro::waitFor(std::move(running));
        // Gives a follow-up capture several passes of the event loop in which to start, so that
        // the unchanged count below means none was asked for.
        ControllableCapture::deliver();
        EXPECT_TRUE(m.journal().snapshots.empty());
        EXPECT_FALSE(m.error());
        EXPECT_FALSE(m.isScanning());
        EXPECT_EQ(capture.started, before + 1);
    }
}

TEST_F(CaptureRunTest, PauseAndResumeDuringTheCaptureStartsAFreshUncomparedOne) {
    AppModel& m = make();
    m.setJournal(journalFromLongAgo());
    auto running = startScan();
    m.setRecordingMode(RecordingMode::paused);
    m.setRecordingMode(RecordingMode::recording);
    ControllableCapture::deliver();
    EXPECT_EQ(capture.started, 1) << "the resumption's request is refused while the run lasts";

    // Recording is on again when this result arrives, yet it must be dropped because a pause came
    // in between. Looking only at the current mode would miss that.
    capture.finish(snapshot(testNow.addingSeconds(-60)));
    QCoro::waitFor(std::move(running));
    // The follow-up opens its folders on the background pool before its capture starts.
    EXPECT_TRUE(waitUntil([&] { return capture.started == 2; }));
    EXPECT_EQ(m.journal().snapshots.size(), 1u) << "the first run's snapshot is dropped";
    ASSERT_EQ(capture.started, 2) << "the closing step asks again";
    EXPECT_TRUE(m.isScanning());

    capture.finish(snapshot(testNow));
    // The follow-up's save runs on the store's thread.
    ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));
    EXPECT_EQ(m.journal().snapshots.size(), 2u);
    // Against the capture from ten days earlier a comparison would have added a gap, so the empty
    // list shows that the follow-up was not compared.
    EXPECT_TRUE(m.journal().events.empty()) << "stored as a new starting point";
    EXPECT_FALSE(baselineNeeded());
}

// A change made while a capture is saved, where the history is merged with the saved journal and
// presented with what the model held when the save began.
struct ChangeDuringSave {
    const char* name;
    // Called on the test's thread while the journal write is held, with the model, the clock and
    // the memory history it may change.
    std::function<void(AppModel&, ManualClock&, FakeMemoryHistory&)> change;
};

class CaptureChangeDuringSave : public CaptureModelTest,
                                public ::testing::WithParamInterface<ChangeDuringSave> {};

// Holds the journal write, makes one change, lets the save finish and keeps what the model shows.
// Then it forces a full rebuild from the same parts and expects an equal result, so a presentation
// prepared from values the change made stale is caught.
TEST_P(CaptureChangeDuringSave, ShowsWhatAFullRefreshShows) {
    AppModel& m = make();
    m.setRange("day");
    m.setJournal(journalFromLongAgo());
    m.setSystemActivity({activity(SystemActivity::Kind::woke, testNow.addingSeconds(-50))});
    replaceSettled(
        *services.memory, m,
        {memoryRecord("launch", MemoryRecord::Kind::appLaunched, testNow.addingSeconds(-60)),
         memoryRecord("file", MemoryRecord::Kind::fileOpened, testNow.addingSeconds(-30), "/a")});

    // The journal's write waits until the change is made.
    std::promise<void> reached;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // The first promise tells the test that the writer has arrived, and the second keeps it there
    // until the change is made.
    files.beforeNext("open", [&reached, opened] {
        reached.set_value();
        opened.wait();
    });
    auto running = startScan();
    capture.finish(snapshot(testNow));
    std::future<void> saving = reached.get_future();
    // The scan needs the event loop to get as far as its write, so the test polls with a zero
    // timeout while events run. Blocking on the future here would stop the scan from ever getting
    // there.
    ASSERT_TRUE(waitUntil(
        [&] { return saving.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    GetParam().change(m, clock, *services.memory);
    gate.set_value();
    QCoro::waitFor(std::move(running));
    ASSERT_EQ(m.journal().snapshots.size(), 2u);
    // These are copies taken before the rebuild; references would show the rebuilt values and the
    // comparison would prove nothing.
    const TimelinePresentation shown = m.presentation();
    const std::map<WorkspaceDestination, std::int64_t> counts = m.sidebarCounts();
    const std::size_t eventCount = m.historyEventCount();
    // Two empty presentations would be equal as well, so there has to be something to compare.
    ASSERT_FALSE(shown.events.empty());

    // Merged and presented again on the main thread, from the same parts.
    m.setSystemActivity(m.systemActivity());
    EXPECT_EQ(shown, m.presentation());
    EXPECT_EQ(counts, m.sidebarCounts());
    EXPECT_EQ(eventCount, m.historyEventCount());
}

// The first row changes nothing and acts as the control. The names become part of the test names,
// so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CaptureRunTest, CaptureChangeDuringSave,
    ::testing::Values(
        ChangeDuringSave{"Nothing", [](AppModel&, ManualClock&, FakeMemoryHistory&) {}},
        ChangeDuringSave{"Search", [](AppModel& m, ManualClock&,
                                      FakeMemoryHistory&) { m.setSearch("Resumed"); }},
        ChangeDuringSave{"Range",
                         [](AppModel& m, ManualClock&, FakeMemoryHistory&) { m.setRange("all"); }},
        ChangeDuringSave{"Activity",
                         [](AppModel& m, ManualClock&, FakeMemoryHistory&) {
                             m.setSystemActivity({activity(SystemActivity::Kind::sleepRequested,
                                                           testNow.addingSeconds(-40))});
                         }},
        ChangeDuringSave{"Archive",
                         [](AppModel& m, ManualClock&, FakeMemoryHistory& memory) {
                             replaceSettled(memory, m,
                                            {memoryRecord("late", MemoryRecord::Kind::appLaunched,
                                                          testNow.addingSeconds(-5))});
                         }},
        ChangeDuringSave{"ClockPastAnEvent",
                         [](AppModel&, ManualClock& clock, FakeMemoryHistory&) {
                             // The clock lands on testNow + 86345 seconds. 24 hours before that is
                             // testNow − 55, between the launch at −60 and the wake at −50, so the
                             // launch has just become older than a day while the wake has not.
                             clock.setNow(testNow.addingSeconds(86400 - 55));
                         }}),
    [](const ::testing::TestParamInfo<ChangeDuringSave>& info) { return info.param.name; });

TEST_F(CaptureRunTest, BusyIsTheUnionOfTheWorkFlagsAndLoading) {
    // Made without being marked as loaded, which is enough for busy() although no work is running.
    AppModel& m = make(false);
    EXPECT_TRUE(m.busy());
    m.setLoaded(true);
    EXPECT_FALSE(m.busy());
    m.setFolderManagerPresented(true);
    EXPECT_TRUE(m.busy());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
