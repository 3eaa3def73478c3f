/*
 * Checks how the application delegate launches, quits, reports that it is busy and carries over a
 * setting from a former product. The tests that need a delegate build it on fakes, through make()
 * or straight from parts(), then call it and read the counters the fakes keep. The quit tests can
 * hold a memory write open with holdWrite() and end it with endWrite(), turning the event loop so
 * that a waiting quit can come through. Time limits are passed by advancing a manual clock, not by
 * waiting real seconds.
 */
#include "AppModelProbe.h"
#include "AppModelTesting.h"
#include "DelegateTesting.h"
#include "app/model/AppDelegate.h"
#include "app/model/LegacyStorageSetting.h"
#include "core/journal/JournalStore.h"
#include "core/platform/PreferencesFile.h"

#include "support/FakeSystemEvents.h"
#include "support/FakeUpdater.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"
#include "support/ManualDelays.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// A search that records what the delegate asks of it.
struct RecordingSearch final : HistorySearch {
    explicit RecordingSearch(std::vector<std::string>& calls) : calls(calls) {}
    void registerShortcut() override { calls.push_back("register"); }
    bool shortcutAvailable() const override { return false; }
    void stop() override { calls.push_back("stop"); }
    // A reference to the fixture's list, so the calls stay readable after the delegate has
    // destroyed the search.
    std::vector<std::string>& calls;
};

// The fakes are a base class, so they are built before the delegate member and outlive it.
class AppDelegateTest : public ::testing::Test, protected DelegateFakes {
protected:
    AppDelegate& make(std::optional<std::string> legacy = std::nullopt,
                      AppDataLocation location = AppDataLocation{"org.kestrune.Kestrune"}) {
        AppDelegateParts made = parts();
        made.model.location = std::move(location);
        made.legacyPreferences = std::move(legacy);
        // Counts how often the delegate asks for a search, which the launch test expects to be
        // once over the whole run from launch to termination.
        made.historySearch = [this](AppModel&) {
            ++searchesMade;
            return std::make_unique<RecordingSearch>(searchCalls);
        };
        delegate = std::make_unique<AppDelegate>(std::move(made));
        return *delegate;
    }

    std::vector<std::string> searchCalls;
    int searchesMade = 0;
    // Declared last and so destroyed first, while the list that its search writes to still exists.
    std::unique_ptr<AppDelegate> delegate;
};

// The updater and the shortcut are checked right after launchFinished() returns, but loading goes
// on afterwards and has to be waited for. Comparing the whole call list also shows that the search
// is registered once and stopped once, in that order.
TEST_F(AppDelegateTest, LaunchStartsTheUpdaterRegistersTheShortcutAndStartsTheModel) {
    AppDelegate& d = make();
    EXPECT_FALSE(d.model().loaded());
    d.launchFinished();
    EXPECT_TRUE(d.updater().connected());
    EXPECT_EQ(searchCalls, std::vector<std::string>{"register"});
    EXPECT_TRUE(waitUntil([&] { return d.model().loaded(); }));
    EXPECT_TRUE(waitUntil([&] { return !d.model().isStarting(); }));

    d.terminate();
    EXPECT_EQ(searchCalls, (std::vector<std::string>{"register", "stop"}));
    EXPECT_EQ(searchesMade, 1);
}

TEST_F(AppDelegateTest, QuitWithNoPendingWriteStopsEverythingAndQuits) {
    AppDelegate& d = make();
    d.requestQuit();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(services.memory->writerReads, 1);
    EXPECT_EQ(services.memory->stops, 1);
    EXPECT_EQ(services.connection->stops, 1);
}

// The second request comes while the first still waits for the write. The reads and stops stay at
// one, so it neither waits again nor stops the services again.
TEST_F(AppDelegateTest, QuitWaitsForThePendingMemoryWriteAndASecondRequestStartsNothing) {
    AppDelegate& d = make();
    services.memory->holdWrite();
    d.requestQuit();
    d.requestQuit();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(services.memory->writerReads, 1);
    EXPECT_EQ(services.memory->stops, 1);

    services.memory->endWrite();
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
    // One more turn of the loop gives a second quit, if one were queued, the chance to show up in
    // the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
}

TEST_F(AppDelegateTest, AMemoryWriteThatNeverEndsHoldsTheQuitOnlyUntilItsLimit) {
    AppDelegateParts made = parts();
    // A progress value that never changes stands for a write that is stuck, so the time without
    // progress runs from the start of the wait.
    made.writeProgress = [] { return std::uint64_t(0); };
    made.writeLooks = std::chrono::milliseconds(0);
    delegate = std::make_unique<AppDelegate>(std::move(made));
    services.memory->holdWrite();
    delegate->requestQuit();
    // Five seconds is the whole bound; the next test shows that 4.5 seconds are not enough.
    clock.advance(5);
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
    services.memory->endWrite();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1) << "the write that ends late quits nothing a second time";
}

// A write to a slow disk: the bound is on time without progress, not on the whole wait.
TEST_F(AppDelegateTest, AMemoryWriteThatKeepsWritingIsWaitedForAndOneThatStopsIsLeft) {
    // In the first round the write ends normally, in the second it stops making progress and is
    // left behind.
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops);
        AppDelegateParts made = parts();
        std::uint64_t written = 0;
        made.writeProgress = [&] { return written; };
        made.writeLooks = std::chrono::milliseconds(0);
        // The count carries over between rounds: the first goes from 0 to 1 and the second from 1
        // to 2, so each compares with its own start.
        const int before = quits;
        delegate = std::make_unique<AppDelegate>(std::move(made));
        services.memory->holdWrite();
        delegate->requestQuit();
        // Twenty seconds of a piece written each second.
        for (int second = 0; second < 20; ++second) {
            // The value changes before the clock moves, so the look after each step finds progress
            // and the five seconds start again. Twenty seconds in all is four times the bound, yet
            // no quit may come.
            ++written;
            clock.advance(1);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(quits, before) << "a write that makes progress is never cut short";
        if (stops) {
            // Nothing more comes: the quit goes once the bound has passed since the last piece.
            clock.advance(4.5);
            // The last piece is noticed at second 20. At 24.5 only 4.5 seconds have passed without
            // progress, and at 25 the full five have.
            QCoreApplication::processEvents();
            EXPECT_EQ(quits, before);
            clock.advance(0.5);
            EXPECT_TRUE(waitUntil([&] { return quits == before + 1; }));
            services.memory->endWrite();
        } else {
            services.memory->endWrite();
            EXPECT_TRUE(waitUntil([&] { return quits == before + 1; }));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, before + 1);
        // The progress function refers to this round's local counter, so the delegate has to go
        // before that variable does.
        delegate.reset();
    }
}

// No event loop turn stands between requestQuit() and the checks, so the stop and the quit must
// happen inside the call. The start-up still runs on afterwards until the model is loaded.
TEST_F(AppDelegateTest, QuitDuringStartUpStopsTheMonitorsAtOnceWithoutCancellingIt) {
    AppDelegate& d = make();
    d.launchFinished();
    EXPECT_TRUE(d.model().isStarting());
    d.requestQuit();
    EXPECT_EQ(services.connection->stops, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(waitUntil([&] { return d.model().loaded(); }));
}

// The function outlives the delegate on purpose: a caller may keep it, and it has to answer false
// instead of reaching a model that is gone.
TEST_F(AppDelegateTest, TheBusyTestChecksTheModelsWorkAndAnswersFalseOnceTheDelegateIsGone) {
    AppDelegate& d = make();
    const std::function<bool()> busy = d.busyTest();
    EXPECT_FALSE(busy());
    d.model().setLoaded(true);
    d.model().setIsReadingImport(true);
    EXPECT_TRUE(busy());
    delegate.reset();
    EXPECT_FALSE(busy());
}

TEST_F(AppDelegateTest, TheFormerProductsSwitchIsCarriedOverOnlyWhenItIsABoolean) {
    struct Case {
        std::string name;
        std::optional<std::string> file;
        std::optional<bool> expected;
    };
    const std::vector<Case> cases = {
        {"true", R"({"storageEnabled":{"bool":true}})", true},
        {"false", R"({"storageEnabled":{"bool":false}})", false},
        {"not a Boolean", R"({"storageEnabled":{"integer":1}})", std::nullopt},
        {"no key", R"({"other":{"bool":true}})", std::nullopt},
        {"undecodable", "{", std::nullopt},
        {"no file", std::nullopt, std::nullopt},
    };
    const AppDataLocation release{"org.kestrune.Kestrune"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.path("config/Wendle/" + c.name + ".json");
        // The "no file" case writes nothing, so read() meets a path that doesn't exist and must
        // answer with no value.
        if (c.file) {
            tree.file("config/Wendle/" + c.name + ".json", *c.file);
        }
        EXPECT_EQ(LegacyStorageSetting::read(release, path), c.expected);
    }
    // A first-run build reads nothing, even a valid file.
    FaultyFiles files;
    const std::string valid =
        tree.file("config/Wendle/valid.json", R"({"storageEnabled":{"bool":true}})");
    const AppDataLocation firstRun{std::string(AppDataLocation::firstRunPrefix) + "x"};
    EXPECT_EQ(LegacyStorageSetting::read(firstRun, valid, files), std::nullopt);
    // The same content gives true for the release identifier, and no open call was made, so the
    // missing value comes from the identifier and not from a failed read.
    EXPECT_EQ(files.calls("open"), 0);
}

TEST_F(AppDelegateTest, TheDelegateHandsTheFormerSwitchToTheModel) {
    const std::string legacy =
        tree.file("config/Wendle/preferences.json", R"({"storageEnabled":{"bool":false}})");
    make(legacy);
    // A switch that was never stored would fail here too, since an empty optional is not equal to
    // false.
    EXPECT_EQ(preferences.boolValue(AppModel::storageEnabledKey), false);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
