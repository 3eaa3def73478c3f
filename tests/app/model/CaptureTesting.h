#pragma once

#include "AppModelProbe.h"
#include "AppModelTesting.h"
#include "app/access/BookmarkOperations.h"
#include "app/access/FolderAccess.h"
#include "app/model/AppModel.h"
#include "app/model/CaptureScheduler.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Files.h"
#include "support/BackgroundWorkEnd.h"
#include "support/FakeModelServices.h"
#include "support/FakeSystemEvents.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"
#include "support/MemoryPreferences.h"
#include "support/ScriptedFolderProbe.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTest>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune::testing {

// A capture function whose runs wait until the test ends them, in the order they started. Runs
// left open are ended with a failure when this object goes, so no coroutine is left waiting.
class ControllableCapture {
public:
    ~ControllableCapture() {
        deliver();
        while (!pending_.empty()) {
            fail("Ended with the test.");
        }
    }

    CaptureFunction function() {
        return [this](ObservationOptions) -> QCoro::Task<Snapshot> {
            ++started;
            auto promise = std::make_shared<QPromise<std::optional<Snapshot>>>();
            promise->start();
            pending_.push_back(promise);
            QFuture<std::optional<Snapshot>> result = promise->future();
            std::optional<Snapshot> made = co_await result;
            if (!made) {
                throw std::runtime_error(failure_);
            }
            co_return *made;
        };
    }

    std::size_t pending() const { return pending_.size(); }

    void finish(Snapshot made) { end(std::move(made)); }
    void fail(std::string message) {
        failure_ = std::move(message);
        end(std::nullopt);
    }

    // Lets waiting coroutines and queued calls run.
    static void deliver() {
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::processEvents();
        }
    }

    int started = 0;

private:
    void end(std::optional<Snapshot> made) {
        // Folder access is opened before the capture function runs.
        // Folder access opens on a worker thread; wait for it, not for a number of rounds.
        if (!waitUntil([this] { return !pending_.empty(); })) {
            ADD_FAILURE() << "no capture is waiting";
            return;
        }
        auto promise = pending_.front();
        pending_.pop_front();
        promise->addResult(std::move(made));
        promise->finish();
        deliver();
    }

    std::deque<std::shared_ptr<QPromise<std::optional<Snapshot>>>> pending_;
    std::string failure_;
};

// A model whose journal and activity file live in a fixture folder, written through a file seam
// the test can fail, with a capture the test controls. Members are declared so that the model
// goes first and the capture's open runs end before the services they touch.
class CaptureModelTest : public ::testing::Test {
protected:
    ~CaptureModelTest() override {
        model.reset();
        waitForBackgroundWork();
    }

    // `scheduler`: the one start-up hands its check to; none when absent.
    AppModel& make(bool loaded = true, CaptureScheduler* scheduler = nullptr) {
        AppModelArguments arguments;
        arguments.scheduler = scheduler;
        if (recentHistory) {
            arguments.recentHistory = recentHistory;
        }
        arguments.store =
            std::make_shared<JournalStore>(journalPath(), std::nullopt, std::nullopt, files);
        arguments.observe = capture.function();
        arguments.folderAccess = &access;
        arguments.systemEvents = &events;
        arguments.activityFiles = &files;
        arguments.readBattery = [this] {
            ++batteryReadings;
            return std::optional(BatteryObservation{.externalPower = true});
        };
        arguments.dataHome = testDataHome;
        arguments.clock = &clock;
        arguments.comparisons = comparisons.runner();
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        model->setLoaded(loaded);
        return *model;
    }

    std::string journalPath() const { return tree.path("data/journal.json"); }
    std::string activityPath() const { return tree.path("data/system-activity.json"); }

    // Starts a scan and lets it reach the capture function (or its refusal).
    QCoro::Task<> startScan(bool allowDuringFolderSetup = false) {
        const std::size_t waiting = capture.pending();
        auto running = model->scan(allowDuringFolderSetup);
        EXPECT_TRUE(waitUntil([&] { return capture.pending() != waiting; }));
        return running;
    }

    // Runs one scan to its end with a capture that returns `made`.
    void scanOnce(Snapshot made) {
        auto running = model->scan();
        capture.finish(std::move(made));
        QCoro::waitFor(std::move(running));
    }

    bool baselineNeeded() const {
        return preferences.boolValue(AppModel::needsRecordingBaselineKey).value_or(false);
    }

    // Counted on the worker that reads the battery.
    std::atomic<int> batteryReadings = 0;
    // The installation-history reader; absent: the services' empty one.
    RecentHistoryReader recentHistory;
    FixtureTree tree;
    FaultyFiles files;
    MemoryPreferences preferences;
    ScriptedFolderProbe probe;
    FolderAccess access{preferences, BookmarkOperations::direct(probe), false, probe};
    FakeSystemEvents events;
    ControllableCapture capture;
    FakeModelServices services;
    ManualClock clock{testNow};
    ControllableComparisons comparisons;
    std::unique_ptr<AppModel> model;
};

} // namespace kestrune::testing
