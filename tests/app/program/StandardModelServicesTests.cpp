/*
 * Checks the services a model gets when a test supplies none of its own. The first three tests
 * build StandardModelServices and look at what it hands out: the memory history, the capture
 * function with its storage scanner, and the connection monitor. The last goes the other way and
 * passes in a folder access, which the model must use itself. Files live in a fixture tree, and
 * system events come from a fake.
 */
#include "app/model/AppModelTesting.h"

#include "app/access/FolderAccess.h"
#include "app/activity/ConnectionActivityMonitor.h"
#include "app/memory/MemoryHistoryService.h"
#include "app/program/StandardModelServices.h"
#include "core/platform/Error.h"
#include "support/FakeSystemEvents.h"
#include "support/FixtureTree.h"
#include "support/ScriptedFolderProbe.h"

#include <QCoroTask>
#include <QThread>

#include <mutex>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// A bus connection that never connects: these tests touch no bus of the machine.
QDBusConnection noBus() {
    // Qt looks up connections by name. None was opened under this one, so the object is simply not
    // connected.
    return QDBusConnection(QStringLiteral("kestrune-no-bus"));
}

TEST(StandardModelServices, MemoryHistoryIsTheServiceOnTheModelsArchive) {
    MemoryPreferences preferences;
    StandardModelServices services;
    ManualClock clock(testNow);
    // The model gets the clock as a pointer and is declared last, so it is destroyed before the
    // clock, the services and the preferences.
    AppModelArguments arguments;
    arguments.dataHome = testDataHome;
    arguments.clock = &clock;
    AppModel model(preferences, services, std::move(arguments));

    // The cast gives null for any other implementation, so it proves which service the model was
    // given.
    auto* service = dynamic_cast<MemoryHistoryService*>(&model.memory());
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(model.memory().records().empty());
    EXPECT_FALSE(model.memory().failure());
    EXPECT_EQ(model.historyRevision(), 1);
}

TEST(StandardModelServices, DefaultCaptureMeasuresTheRootsOffTheMainThreadWithTheScanner) {
    FixtureTree tree;
    tree.file("storage/child/file.bin", std::string(4096, 'x'));
    const std::string cache = tree.path("data/storage-measurements.json");
    StandardModelServices services;
    // Stages may be reported from another thread, so the mutex guards both the list and the flag.
    std::mutex mutex;
    std::vector<std::string> stages;
    bool reportedOnMainThread = false;
    const CaptureFunction capture =
        services.defaultCapture(services.storageScanner(cache, 1000), [&](std::string stage) {
            std::lock_guard lock(mutex);
            // Once true, the flag stays true, so a single report from the main thread is enough to
            // fail the test.
            reportedOnMainThread |= QThread::currentThread() == qApp->thread();
            stages.push_back(std::move(stage));
        });
    // Waiting runs the event loop until the capture finishes. The storage folder is the only root
    // given; the other two lists are empty.
    const Snapshot snapshot = QCoro::waitFor(capture(ObservationOptions::make(
        std::vector<std::string>{}, std::vector<ObservationOptions::BackgroundRoot>{},
        {tree.path("storage")})));

    EXPECT_TRUE(snapshot.captureDuration);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), "Scanning Applications and Background Items…");
    EXPECT_FALSE(reportedOnMainThread);
    // The fixture never writes this file, so its presence shows that the scanner passed in above
    // ran and stored its measurements.
    EXPECT_TRUE(FileSystem::real().status(cache, true));
}

TEST(StandardModelServices, TheConnectionMonitorReadsItsSwitchesFromTheGivenSettings) {
    // Only the Bluetooth switch is stored. The network switch is missing from the settings and
    // must come out on by default.
    MemoryPreferences preferences({{ConnectionActivityMonitor::bluetoothKey, {false}}});
    FakeSystemEvents events;
    StandardModelServices services(&events, noBus());
    const std::unique_ptr<ActivityMonitor> monitor = services.connectionMonitor(preferences);
    ASSERT_TRUE(dynamic_cast<ConnectionActivityMonitor*>(monitor.get()));
    EXPECT_EQ(monitor->switches(),
              (std::map<std::string, bool>{{ConnectionActivityMonitor::networkKey, true},
                                           {ConnectionActivityMonitor::bluetoothKey, false}}));
}

TEST_F(ModelTest, AGivenFolderAccessIsUsedAsItIs) {
    ScriptedFolderProbe probe;
    FolderAccess access(preferences, BookmarkOperations::direct(probe), false, probe);
    AppModel& m = make({.folderAccess = &access});
    // Addresses are compared, so an equal copy would not pass.
    EXPECT_EQ(&m.folderAccess(), &access);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
