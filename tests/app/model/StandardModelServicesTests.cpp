#include "AppModelTesting.h"

#include "app/access/FolderAccess.h"
#include "app/model/StandardModelServices.h"
#include "core/platform/Error.h"
#include "support/ScriptedFolderProbe.h"

#include <QCoroTask>

namespace kestrune::testing {
namespace {

TEST(StandardModelServices, MemoryHistoryIsOffAndSaysSo) {
    MemoryPreferences preferences;
    StandardModelServices services;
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

TEST_F(ModelTest, AGivenFolderAccessIsUsedAsItIs) {
    ScriptedFolderProbe probe;
    FolderAccess access(preferences, BookmarkOperations::direct(probe), false, probe);
    AppModel& m = make({.folderAccess = &access});
    EXPECT_EQ(&m.folderAccess(), &access);
}

} // namespace
} // namespace kestrune::testing
