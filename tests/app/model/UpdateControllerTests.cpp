/*
 * Checks UpdateController against fake updaters, a busy flag and a hand-driven clock, so no test
 * does a real update check or a real wait. The fixture's make wires these into a fresh controller.
 * Most tests then call start and compare the controller's answers with the fakes' counters. The
 * fakes and the flag stay reachable after construction, and the tests change them midway to see
 * the controller follow.
 */
#include "app/model/AppDataLocation.h"
#include "app/model/UpdateController.h"

#include "support/FakeUpdater.h"
#include "support/ManualDelays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const std::string beta(AppDataLocation::betaIdentifier);

// Passing only an identifier gives a build with a text key; a test passes std::nullopt explicitly
// to leave the key out.
UpdateBuildInfo build(std::optional<std::string> identifier,
                      std::optional<PreferenceValue> key = PreferenceValue{std::string("key")}) {
    return {std::move(identifier), std::move(key)};
}

class UpdateControllerTest : public ::testing::Test {
protected:
    UpdateController& make(UpdateBuildInfo info) {
        // The lambda reads busy at each call, so a test can flip it later. A second make destroys
        // the previous controller, and references to it dangle.
        controller = std::make_unique<UpdateController>([this] { return busy; }, updaters.factory(),
                                                        std::move(info), delays);
        return *controller;
    }

    bool busy = false;
    FakeUpdaters updaters;
    ManualClock clock{Date(0)};
    ManualDelays delays{clock};
    // Declared last so that it is destroyed first, while the flag, updaters and delays it was
    // given still exist.
    std::unique_ptr<UpdateController> controller;
};

TEST_F(UpdateControllerTest, BuildsThatMayNotUpdateStayUnavailableAndMakeNoUpdater) {
    const std::vector<std::pair<std::string, UpdateBuildInfo>> cases = {
        {"no identifier", build(std::nullopt)},
        {"release build", build(std::string(AppDataLocation::fallbackIdentifier))},
        {"first-run build", build(std::string(AppDataLocation::firstRunPrefix) + "1")},
        {"no public key", build(beta, std::nullopt)},
        {"key not text", build(beta, PreferenceValue{true})},
    };
    // The first three cases have a text key and fail on the identifier alone; the last two have
    // the beta identifier and fail on the key alone.
    for (const auto& [name, info] : cases) {
        SCOPED_TRACE(name);
        UpdateController& c = make(info);
        c.start();
        EXPECT_FALSE(c.available());
        EXPECT_FALSE(c.connected());
        EXPECT_FALSE(c.error());
    }
    // One set of fakes serves all five controllers, so zero here covers every case.
    EXPECT_EQ(updaters.made, 0);
}

TEST_F(UpdateControllerTest, TheBetaBuildWithAnEmptyKeyStartsAndMirrorsTheUpdater) {
    UpdateController& c = make(build(beta, PreferenceValue{std::string()}));
    c.start();
    ASSERT_EQ(updaters.made, 1);
    FakeUpdater& updater = *updaters.latest;
    EXPECT_EQ(&updater.delegate, static_cast<UpdaterDelegate*>(&c));
    EXPECT_TRUE(c.available());
    EXPECT_TRUE(c.connected());
    EXPECT_TRUE(c.canCheck());
    EXPECT_TRUE(c.automaticChecks());
    EXPECT_FALSE(c.automaticDownloads());

    updater.setCanCheck(false);
    EXPECT_FALSE(c.canCheck());
    c.setAutomaticChecks(false);
    EXPECT_FALSE(c.automaticChecks());
    c.setAutomaticDownloads(true);
    EXPECT_TRUE(c.automaticDownloads());
    c.checkForUpdates();
    EXPECT_EQ(updater.checks, 1);
    EXPECT_EQ(c.feedAddress(), UpdateController::feed);

    // Starting again while connected neither makes a second updater nor restarts the first.
    c.start();
    EXPECT_EQ(updaters.made, 1);
    EXPECT_EQ(updater.starts, 1);
}

TEST_F(UpdateControllerTest, AFailedStartShowsTheErrorAndKeepsNoUpdater) {
    updaters.startFailure = "The feed is unreachable.";
    UpdateController& c = make(build(beta));
    c.start();

    // Availability depends on the build, connection on a successful start, so the two differ here.
    EXPECT_TRUE(c.available());
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(c.error(), "The feed is unreachable.");
    // Nothing to write into or to check with.
    c.setAutomaticChecks(true);
    c.checkForUpdates();
    EXPECT_FALSE(c.automaticChecks());

    // A later start tries again; the old error stays.
    updaters.startFailure.reset();
    c.start();
    EXPECT_EQ(updaters.made, 2);
    EXPECT_TRUE(c.connected());
    EXPECT_EQ(c.error(), "The feed is unreachable.");
}

TEST_F(UpdateControllerTest, ARelaunchWaitsUntilTheBusyTestTurnsFalse) {
    UpdateController& c = make(build(beta));
    int relaunches = 0;
    // When not busy, nothing is postponed and the handler is not run.
    EXPECT_FALSE(c.postponeRelaunch([&] { ++relaunches; }));
    EXPECT_EQ(relaunches, 0);

    busy = true;
    EXPECT_TRUE(c.postponeRelaunch([&] { ++relaunches; }));
    delays.advance(1);
    delays.advance(1);
    EXPECT_EQ(relaunches, 0);
    busy = false;
    // The busy test is repeated at whole seconds: the flag clears at 2, nothing happens at 2.5,
    // and the relaunch comes at 3.
    delays.advance(0.5);
    EXPECT_EQ(relaunches, 0);
    delays.advance(0.5);
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(delays.pendingWaits(), 0u);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
