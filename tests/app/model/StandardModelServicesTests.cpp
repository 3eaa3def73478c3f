/*
 * Checks what StandardModelServices hands to a model: a memory history that reports itself off, a
 * default capture that ends in an Error, and a connection monitor that takes its switches from the
 * given settings. A last test, on fake services, checks that a folder access passed in the
 * arguments is the one the model uses.
 */
#include "AppModelTesting.h"

#include "app/access/FolderAccess.h"
#include "app/activity/ConnectionActivityMonitor.h"
#include "app/model/StandardModelServices.h"
#include "core/platform/Error.h"
#include "support/FakeSystemEvents.h"
#include "support/ScriptedFolderProbe.h"

#include <QCoroTask>

namespace kestrune::testing {
namespace {

// A bus connection that never connects: these tests touch no bus of the machine.
QDBusConnection noBus() {
    // This constructor only looks up a connection already registered under the name; with none
    // registered, the result is disconnected.
    return QDBusConnection(QStringLiteral("kestrune-no-bus"));
}

TEST(StandardModelServices, MemoryHistoryIsOffAndSaysSo) {
    MemoryPreferences preferences;
    StandardModelServices services;
    // The model gets only a pointer to the clock, so the clock is declared first and outlives it.
    ManualClock clock(testNow);
    AppModelArguments arguments;
    arguments.dataHome = testDataHome;
    arguments.clock = &clock;
    AppModel model(preferences, services, std::move(arguments));

    EXPECT_TRUE(model.memory().records().empty());
    EXPECT_EQ(model.memory().failure(),
              "Activity history is off: this version does not record it yet.");
    EXPECT_EQ(model.historyRevision(), 1);
}

// Whether the capture failed with an Error; waitFor itself would wait forever for a task that
// throws.
QCoro::Task<bool> refuses(CaptureFunction capture) {
    // The call and the await both stand in the try, so an Error counts whether it is thrown before
    // the task is returned or while it runs.
    try {
        QCoro::Task<Snapshot> running = capture(ObservationOptions{});
        co_await running;
    } catch (const Error&) {
        co_return true;
    }
    co_return false;
}

TEST(StandardModelServices, DefaultCaptureRefusesInsteadOfRecordingNothing) {
    StandardModelServices services;
    const CaptureFunction capture = services.defaultCapture(
        services.storageScanner("/nonexistent/storage-measurements.json", 1), [](std::string) {});
    EXPECT_TRUE(QCoro::waitFor(refuses(capture)));
}

TEST(StandardModelServices, TheConnectionMonitorReadsItsSwitchesFromTheGivenSettings) {
    // Only Bluetooth is stored, as false; the network switch has no value and must come out as
    // true.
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
    // Compares addresses, so a model working on a copy would fail.
    EXPECT_EQ(&m.folderAccess(), &access);
}

} // namespace
} // namespace kestrune::testing
