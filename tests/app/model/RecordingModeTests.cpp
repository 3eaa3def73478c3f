/*
 * Drives an AppModel over fake services through recording, pausing, failure and recovery, and
 * checks what it reports, records and stores. The tests change the model with setRecordingMode,
 * with records delivered by the fake monitors or with file faults, then read the outcome from its
 * status and messages, the preferences, the fakes' start and stop counters, the journal and the
 * activity file. Monitors give nothing until startActivityMonitors or a resume has started them,
 * so tests that deliver records start them first. Starting them reads the activity file, which is
 * why a fault meant for reading must be in place before that call and one meant for writing after
 * it.
 */
#include "CaptureTesting.h"
#include "app/program/StandardModelServices.h"

#include "core/activity/ActivityFile.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class RecordingModeTest : public CaptureModelTest {};

// One row of the table: five conditions to put the model in, then the status and symbol expected.
// The rows are filled by position, and the five flags share one type, so swapping two of them
// still compiles and silently tests another state.
struct StatusCase {
    const char* name;
    bool paused;
    bool loaded;
    bool scanning;
    bool error;
    bool activityError;
    const char* status;
    const char* symbol;
};

// Status and symbol follow separate orders. An error changes only the symbol: loaded, scanning and
// failed at once gives "Observing…" with the exclamation mark. Paused comes before everything else
// in both, so the row with both errors still gives "Paused" and pause.circle.
TEST_F(RecordingModeTest, StatusAndSymbolFollowTheirOrder) {
    const StatusCase cases[] = {
        {"starting", false, false, false, false, false, "Starting…", "clock.arrow.circlepath"},
        {"recording", false, true, false, false, false, "Recording", "clock.arrow.circlepath"},
        {"observing", false, true, true, false, false, "Observing…", "arrow.triangle.2.circlepath"},
        {"error beats observing", false, true, true, true, false, "Observing…",
         "exclamationmark.circle"},
        {"activity error", false, true, false, false, true, "Recording", "exclamationmark.circle"},
        {"paused beats an error", true, true, false, true, true, "Paused", "pause.circle"},
        {"paused while a capture finishes", true, true, true, false, false, "Paused",
         "pause.circle"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An activity file that cannot be read gives the activity error.
        if (c.activityError) {
            // A folder in the file's place makes the read fail even for root, whom removed
            // permissions would not stop.
            tree.folder("data/system-activity.json");
        }
        // Built as loaded, because canChangeRecording() is false before that; the row's own value
        // is set last, just before the checks.
        AppModel& m = make(true);
        if (c.activityError) {
            AppModelProbe::startActivityMonitors(m);
        }
        // Set before the scan begins, so the row "error beats observing" also shows that starting
        // a scan leaves the error standing.
        if (c.error) {
            m.setError("failed");
        }
        // Holds the task so that the scan is still under way when the status is read, and can be
        // awaited afterwards.
        std::optional<QCoro::Task<>> running;
        if (c.scanning) {
            running.emplace(startScan());
        }
        // Pausing follows the start of the scan, since canRecord() is false once the model is
        // paused.
        if (c.paused) {
            m.setRecordingMode(RecordingMode::paused);
        }
        m.setLoaded(c.loaded);
        EXPECT_EQ(m.recordingStatus(), c.status);
        EXPECT_EQ(m.menuSymbol(), c.symbol);
        // Ends the scan before the next row builds its model; failing it adds no snapshot.
        if (running) {
            capture.fail("done");
            QCoro::waitFor(std::move(*running));
        }
        // Removes the folder itself, so the next row finds nothing at the path.
        if (c.activityError) {
            QDir(QString::fromStdString(activityPath())).removeRecursively();
        }
    }
}

// A refused change is silent: the mode simply stays as it was. The sheet is closed again before
// the import flag is set, so the last check depends on the import alone.
TEST_F(RecordingModeTest, ChangesAreRefusedWhileWorkOrTheSheetIsUnderWay) {
    AppModel& m = make(false);
    EXPECT_FALSE(m.canChangeRecording());
    m.setLoaded(true);
    EXPECT_TRUE(m.canChangeRecording());
    m.setSaveSnapshotPresented(true);
    m.setRecordingMode(RecordingMode::paused);
    EXPECT_EQ(m.recordingMode(), RecordingMode::recording);
    m.setSaveSnapshotPresented(false);
    m.setIsReadingImport(true);
    EXPECT_FALSE(m.canChangeRecording());
}

// The key is absent rather than "recording", and a sum of zero means neither a start nor a stop
// took place.
TEST_F(RecordingModeTest, AskingForTheCurrentModeWritesNothing) {
    AppModel& m = make();
    m.setRecordingMode(RecordingMode::recording);
    EXPECT_FALSE(preferences.text(AppModel::recordingModeKey));
    EXPECT_EQ(services.memory->stops + services.memory->starts, 0);
}

// The monitors run before the pause, so each counter shows one stop of something that was started.
// The memory history's own permission turns false together with canRecord().
TEST_F(RecordingModeTest, PausingStopsEverythingAndMarksTheNextCaptureAsBaseline) {
    AppModel& m = make();
    AppModelProbe::startActivityMonitors(m);
    m.setRecordingMode(RecordingMode::paused);
    EXPECT_EQ(preferences.text(AppModel::recordingModeKey), "paused");
    EXPECT_TRUE(baselineNeeded());
    EXPECT_EQ(services.memory->stops, 1);
    for (FakeActivityMonitor* monitor :
         {services.connection, services.environment, services.battery}) {
        EXPECT_EQ(monitor->stops, 1);
    }
    EXPECT_FALSE(m.canRecord());
    EXPECT_FALSE(services.memory->collectionAllowed());
}

// A resume needs no schedule to capture. Finishing that capture also clears the baseline mark that
// the pause had set.
TEST_F(RecordingModeTest, ResumingStartsMonitorsAndACaptureAtOnce) {
    AppModel& m = make();
    m.setRecordingMode(RecordingMode::paused);
    m.setRecordingMode(RecordingMode::recording);
    EXPECT_EQ(preferences.text(AppModel::recordingModeKey), "recording");
    EXPECT_EQ(services.memory->starts, 1);
    // The recorder's file is read off the main thread; the monitors start after it.
    EXPECT_TRUE(waitUntil([&] { return services.connection->starts == 1; }));
    EXPECT_TRUE(waitUntil([&] { return capture.pending() != 0; }));
    EXPECT_EQ(capture.started, 1);
    capture.finish(snapshot(testNow));
    ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));
    EXPECT_EQ(m.journal().snapshots.size(), 1u);
    EXPECT_FALSE(baselineNeeded());
}

TEST_F(RecordingModeTest, RecordsPassThroughTheFileIntoTheModelUntilAPause) {
    AppModel& m = make();
    AppModelProbe::startActivityMonitors(m);
    AppModelProbe::startActivityMonitors(m);
    EXPECT_EQ(services.connection->starts, 1) << "a second start starts nothing";

    // Puts thirty seconds between the event's time and its delivery: observationNow() must give
    // testNow + 30, the clock's time, not the record's.
    clock.setNow(testNow.addingSeconds(30));
    services.environment->deliver(activity(SystemActivity::Kind::volumeChanged, testNow));
    ASSERT_EQ(m.systemActivity().size(), 1u);
    EXPECT_EQ(m.observationNow(), testNow.addingSeconds(30));
    EXPECT_EQ(ActivityFile::read(activityPath()).size(), 1u);

    // Taken while recording, to play a monitor that reports just after the pause. Stopping the
    // monitors cannot hold back such a call, so the model has to drop it, in memory and in the
    // file alike.
    const RecordClosure late = services.battery->lastGiven;
    m.setRecordingMode(RecordingMode::paused);
    late(activity(SystemActivity::Kind::batteryChanged, testNow));
    EXPECT_EQ(m.systemActivity().size(), 1u) << "the paused model keeps its records";
    EXPECT_EQ(ActivityFile::read(activityPath()).size(), 1u);
}

TEST_F(RecordingModeTest, SleepAndWakeCarryABatteryReadingOnlyWhileBatteryHistoryIsOn) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        batteryReadings = 0;
        AppModel& m = make();
        services.battery->setSwitch(AppModel::batteryHistoryKey, enabled);
        AppModelProbe::startActivityMonitors(m);
        events.postWillSleep();
        // The reading is taken off the main thread; the record follows it.
        ASSERT_TRUE(waitUntil([&] { return !m.systemActivity().empty(); }));
        EXPECT_EQ(m.systemActivity().back().kind, SystemActivity::Kind::sleepRequested);
        EXPECT_EQ(m.systemActivity().back().powerObservation.has_value(), enabled);
        EXPECT_EQ(batteryReadings, enabled ? 1 : 0);
        // The second pass would otherwise read the first pass's record at its start, and the wait
        // for a record would end before the new one came.
        QFile::remove(QString::fromStdString(activityPath()));
    }
}

TEST_F(RecordingModeTest, AnUnreadableActivityFileIsLeftAloneAndNoMonitorStarts) {
    tree.folder("data/system-activity.json");
    AppModel& m = make();
    AppModelProbe::startActivityMonitors(m);
    // It names the file and why.
    const std::string opened = "Activity history couldn’t be opened from “" + activityPath() +
                               "”. The existing file has not been replaced. ";
    ASSERT_TRUE(m.activityError());
    EXPECT_TRUE(m.activityError()->starts_with(opened)) << *m.activityError();
    EXPECT_GT(m.activityError()->size(), opened.size()) << "the reason follows";
    EXPECT_EQ(services.connection->starts, 0);
    EXPECT_EQ(m.menuSymbol(), "exclamationmark.circle");
    scanOnce(snapshot(testNow));
    EXPECT_EQ(m.journal().snapshots.size(), 1u) << "captures go on";
    // The window tells it too (without a tray nothing else would); a capture's success clears
    // only the error.
    EXPECT_EQ(m.notice(), m.activityError());
}

TEST_F(RecordingModeTest, AMemoryHistoryThatIsOffIsNoFault) {
    AppModel& m = make();
    // The second argument tells a history that is switched off from one that failed; only the
    // latter changes the symbol.
    services.memory->setFailure("Activity history is off.", true);
    EXPECT_EQ(m.menuSymbol(), "clock.arrow.circlepath");
    services.memory->setFailure("The archive couldn’t be saved.", false);
    EXPECT_EQ(m.menuSymbol(), "exclamationmark.circle");

    // The application's stand-in, while the history is not recorded, is off and no fault.
    StandardModelServices standard(nullptr);
    MemoryPreferences settings;
    const std::unique_ptr<MemoryHistory> standIn =
        standard.memoryHistory(tree.path("memory.json"), settings, false);
    EXPECT_TRUE(!standIn->failure() || standIn->isOff());
}

// The repeated text is not next to its twin, so a comparison with the last notice alone would not
// pass.
TEST_F(RecordingModeTest, NoticesGatherOncePerTextUntilCleared) {
    AppModel& m = make();
    m.addNotice("Settings were set aside.");
    m.addNotice("Activity was set aside.");
    m.addNotice("Settings were set aside.");
    EXPECT_EQ(m.notice(), "Settings were set aside.\n\nActivity was set aside.");
    m.clearNotice();
    EXPECT_EQ(m.notice(), std::nullopt);
}

TEST_F(RecordingModeTest, AFailedActivityWriteIsReportedAndTheRecordLost) {
    AppModel& m = make();
    AppModelProbe::startActivityMonitors(m);
    // Set after the monitors have started, so reading the file succeeds and only the write fails.
    // The model then keeps no record that the file lacks.
    files.failPath("open", tree.path("data"), EACCES);
    services.connection->deliver(activity(SystemActivity::Kind::networkChanged, testNow));
    EXPECT_EQ(m.activityError(),
              "Activity history could not be saved. Activity history may be incomplete.");
    EXPECT_TRUE(m.systemActivity().empty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
