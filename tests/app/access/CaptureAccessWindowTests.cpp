/*
 * Checks what a capture gets when folder access opens the granted folders for it. A test writes
 * grants into the world's preferences, builds the FolderAccess from them, then runs beginCapture
 * to obtain a window holding the roots, the opened paths and the issues. Failures, moves and
 * delays are scripted in the probe and the bookmarks beforehand, so set them up before the capture
 * starts. Some tests keep the capture task unfinished while they change grants, destroy the
 * FolderAccess or move a clock, and only then wait for it.
 */
#include "app/access/FolderAccess.h"

#include "FolderAccessTesting.h"
#include "core/capture/FolderWalks.h"
#include "support/SteppedClock.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using enum FolderPurpose;
using Kind = BackgroundItem::Kind;

// This and the next text are expected verbatim, in this order and after the issues of individual
// folders.
constexpr const char* noApplications =
    "No applications folder has active access. Choose one in Settings to track app changes.";
constexpr const char* noBackground = "Background definitions are not observed until you allow an "
                                     "autostart or systemd unit folder in Settings.";

class CaptureAccessWindowTest : public ::testing::Test {
protected:
    // Blocks until the coroutine has finished, so it suits tests that change nothing during the
    // opening. The test must have set access first. The others call beginCapture themselves and
    // keep the task.
    std::unique_ptr<FolderCaptureAccess> begin(bool measureStorage = true) {
        return QCoro::waitFor(access->beginCapture(measureStorage));
    }

    // Declared before access so that it is destroyed after it: FolderAccess works on the
    // preferences, probe and bookmarks kept here.
    FolderAccessWorld world;
    std::unique_ptr<FolderAccess> access;
};

TEST_F(CaptureAccessWindowTest, WithoutGrantsGivesNoRootsAndTheTwoMissingRootIssues) {
    access = world.makeAccess();
    const auto window = begin();
    EXPECT_EQ(window->options(), ObservationOptions{});
    EXPECT_TRUE(window->openedPaths().empty());
    EXPECT_EQ(window->issues(), (std::vector<std::string>{noApplications, noBackground}));
}

TEST_F(CaptureAccessWindowTest, EachPurposeGivesItsRootsAndOpensFoldersAwayFromTheMainThread) {
    // The third grant has no purposes. It therefore gives no root, is not opened and gets no
    // status, while the first two cover every kind of root.
    world.storeGrants({grantOf("/Applications", {applications, storage}, 1),
                       grantOf("/agents-and-daemons", {launchAgents, launchDaemons}, 2),
                       grantOf("/untracked", {}, 3)});
    access = world.makeAccess();

    const auto window = begin();

    EXPECT_EQ(window->options().applicationRoots, std::vector<std::string>{"/Applications"});
    // One folder with two background purposes gives two roots, one for each kind, yet it appears
    // once among the opened paths below.
    EXPECT_EQ(window->options().backgroundRoots,
              (std::vector<ObservationOptions::BackgroundRoot>{
                  {"/agents-and-daemons", Kind::agent}, {"/agents-and-daemons", Kind::daemon}}));
    EXPECT_EQ(window->options().storageRoots, std::vector<std::string>{"/Applications"});
    EXPECT_TRUE(window->issues().empty());
    EXPECT_EQ(window->openedPaths(),
              (std::vector<std::string>{"/Applications", "/agents-and-daemons"}));
    EXPECT_EQ(access->accessStatus().at("/Applications"), FolderAccess::AccessStatus::readable);
    EXPECT_FALSE(access->accessStatus().contains("/untracked"));
    // Opening a folder can block, as the held and hung probes of later tests imitate, so it must
    // not happen on the main thread.
    EXPECT_FALSE(world.probe.probedOnMainThread());
}

TEST_F(CaptureAccessWindowTest, WithoutStorageMeasurementStorageOnlyGrantsAreNotTouched) {
    world.storeGrants({grantOf("/data", {storage})});
    access = world.makeAccess();
    // With measuring off, a grant whose sole purpose is storage has no use in this capture, so not
    // even a start call may be recorded for it.
    const auto window = begin(false);
    EXPECT_TRUE(window->options().storageRoots.empty());
    EXPECT_TRUE(world.bookmarks.started().empty());
    EXPECT_TRUE(access->accessStatus().empty());
}

TEST_F(CaptureAccessWindowTest, FailingGrantsGiveIssuesInGrantOrderBeforeTheMissingRoots) {
    FolderGrant unresolvable = grantOf("/gone", {storage}, 1);
    // These bytes are no path bookmark, so resolving throws. The issue can still name /gone
    // because the grant stores its path beside the bookmark.
    unresolvable.bookmark = bytesOf("not a bookmark");
    world.storeGrants({unresolvable, grantOf("/Applications", {applications}, 2)});
    // The bookmark still resolves here, but the scripted start returns false because the probe
    // reports an error.
    world.probe.fail("/Applications", EACCES);
    access = world.makeAccess();

    const auto window = begin();

    // Folder issues follow the grants, /gone before /Applications, although they fail at different
    // steps. Since neither gives a root, both missing-root texts come after them.
    EXPECT_EQ(window->issues(),
              (std::vector<std::string>{
                  "Couldn’t restore access to /gone. Choose the folder again in Settings.",
                  "Folder access is unavailable for /Applications. Recheck access in Monitored "
                  "Folders.",
                  noApplications, noBackground}));
    EXPECT_TRUE(window->openedPaths().empty());
    // A bookmark that does not resolve leaves no status at all, while a folder that resolves but
    // fails to open is recorded as unavailable.
    EXPECT_FALSE(access->accessStatus().contains("/gone"));
    EXPECT_EQ(access->accessStatus().at("/Applications"), FolderAccess::AccessStatus::unavailable);
}

TEST_F(CaptureAccessWindowTest, StaleBookmarksAreRenewedAndSavedOnceUnderTheNewPath) {
    world.storeGrants({grantOf("/old-a", {storage}, 1), grantOf("/old-b", {storage}, 2)});
    // The trailing slash shows where paths are normalized: the renewed grant says /new-a, whereas
    // its bookmark and the storage root keep /new-a/ as resolved.
    world.bookmarks.moved("/old-a", "/new-a/");
    world.bookmarks.moved("/old-b", "/new-b");
    access = world.makeAccess();
    int saves = 0;
    QObject::connect(access.get(), &FolderAccess::grantsChanged, [&] { ++saves; });

    const auto window = begin();

    // Two bookmarks are renewed, but the list is saved after both, so listeners hear of one change
    // and not two.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(pathsOf(access->grants()), (std::vector<std::string>{"/new-a", "/new-b"}));
    EXPECT_EQ(access->grants()[0].bookmark, Bookmarks::make("/new-a/"));
    EXPECT_EQ(world.storedGrants(), access->grants());
    // The issues still name the stored path; the statuses of this capture keep it too.
    EXPECT_EQ(access->accessStatus().at("/old-a"), FolderAccess::AccessStatus::readable);
    EXPECT_EQ(window->options().storageRoots, (std::vector<std::string>{"/new-a/", "/new-b"}));
}

TEST_F(CaptureAccessWindowTest, AStaleBookmarkThatCannotBeRenewedStaysOpenButGivesNoRoots) {
    world.storeGrants({grantOf("/old", {storage})});
    world.bookmarks.moved("/old", "/new");
    // Renewal makes a bookmark from the resolved path, so the failure is set for /new and not for
    // the stored /old.
    world.bookmarks.failCreating("/new");
    access = world.makeAccess();

    const auto window = begin();

    EXPECT_EQ(window->issues().front(),
              "Couldn’t restore access to /old. Choose the folder again in Settings.");
    EXPECT_TRUE(window->options().storageRoots.empty());
    // The folder was opened before renewal failed, so it has to stay listed as opened although it
    // gives no root. The stored grant keeps /old.
    EXPECT_EQ(window->openedPaths(), std::vector<std::string>{"/new"});
    EXPECT_EQ(pathsOf(world.storedGrants()), std::vector<std::string>{"/old"});
}

TEST_F(CaptureAccessWindowTest, GrantsChangedDuringTheOpeningAreNotSavedOver) {
    world.storeGrants({grantOf("/old", {storage}, 1), grantOf("/other", {storage}, 2)});
    world.bookmarks.moved("/old", "/new");
    access = world.makeAccess();

    // Holding the probe keeps the opening in flight, so the removal below surely lands between the
    // start of the capture and its end.
    world.probe.hold();
    auto task = access->beginCapture(true);
    // Index 1 is /other. The window still has it as a root because the capture works from the
    // grants it began with.
    access->remove(access->grants()[1].id);
    world.probe.release();
    const auto window = QCoro::waitFor(std::move(task));

    // The list changed meanwhile, so the renewed path /new is not written: saving the capture's
    // own list would bring /other back.
    EXPECT_EQ(pathsOf(access->grants()), std::vector<std::string>{"/old"});
    EXPECT_EQ(window->options().storageRoots, (std::vector<std::string>{"/new", "/other"}));
}

TEST_F(CaptureAccessWindowTest, FinishClosesEachOpenedFolderOnce) {
    world.storeGrants({grantOf("/a", {storage}, 1), grantOf("/b", {storage}, 2)});
    // The start of /b fails, so it was never opened and must not be stopped.
    world.probe.fail("/b", ENOENT);
    access = world.makeAccess();
    const auto window = begin();

    window->finish();
    // A second finish must do nothing. The first one empties the opened paths, and /a is stopped
    // once in total.
    window->finish();

    EXPECT_EQ(world.bookmarks.stopped(), std::vector<std::string>{"/a"});
    EXPECT_TRUE(window->openedPaths().empty());
}

TEST_F(CaptureAccessWindowTest, AWindowOutlivesItsFolderAccess) {
    world.storeGrants({grantOf("/a", {storage})});
    access = world.makeAccess();
    world.probe.hold();
    auto task = access->beginCapture(true);
    // Destroys the owner while its opening is held. The task and the window it returns must
    // therefore not depend on the FolderAccess, neither for the roots nor for the later stop.
    access.reset();
    world.probe.release();
    const auto window = QCoro::waitFor(std::move(task));
    EXPECT_EQ(window->options().storageRoots, std::vector<std::string>{"/a"});
    window->finish();
    EXPECT_EQ(world.bookmarks.stopped(), std::vector<std::string>{"/a"});
}

TEST_F(CaptureAccessWindowTest, AFolderThatDoesNotOpenIsLeftOutAsNotAnsweringUntilItOpens) {
    world.storeGrants({grantOf("/held", {storage}, 1), grantOf("/a", {storage}, 2)});
    world.probe.hang("/held");
    const Date began(800'000'000);
    // A clock the test moves by hand, so the opening limit is reached without real waiting. It is
    // local to this test and so dies before the fixture's members.
    SteppedClock waits(began);
    // Built directly because makeAccess has no parameter for the clock.
    access = std::make_unique<FolderAccess>(world.preferences, world.bookmarks.operations(), false,
                                            world.probe, FolderAccess::FullAccess::none, waits);
    // The text contains the time the opening began, not the time of the capture that reports it,
    // which is why one string serves both checks below.
    const std::string named = "Folder access · /held: " + FolderWalks::notAnswering(began) +
                              ". Nothing in it was observed.";

    // The opening is waited for until its limit; the other folder opens.
    auto task = access->beginCapture(true);
    // Both waits must come before the advance. Moving the clock before the opening has hung and
    // its limit is being waited for could leave that wait without an end.
    world.probe.waitForHungProbes(1);
    waits.waitForSleeps(1);
    waits.advance(FolderCaptureAccess::openingSeconds);
    const auto window = QCoro::waitFor(std::move(task));
    EXPECT_EQ(window->issues().front(), named);
    EXPECT_EQ(window->options().storageRoots, std::vector<std::string>{"/a"});
    EXPECT_EQ(window->openedPaths(), std::vector<std::string>{"/a"});
    EXPECT_EQ(access->accessStatus().at("/held"), FolderAccess::AccessStatus::unavailable);

    // While that opening is in flight, later captures name the folder at once and open it no more.
    waits.advance(3600);
    // The clock is now 3600 beyond the limit, but the issue still gives the first opening's time.
    // One hung probe shows that no second opening was started.
    EXPECT_EQ(begin()->issues().front(), named);
    EXPECT_EQ(world.probe.hungProbes(), 1);

    // Once the opening has returned, the folder opens again.
    world.probe.answer();
    // Polled because the answered probe returns on another thread. Every try runs a whole new
    // capture, and two roots mean that /held has joined /a.
    EXPECT_TRUE(waitUntil([&] { return begin()->options().storageRoots.size() == 2; }));
    EXPECT_EQ(access->accessStatus().at("/held"), FolderAccess::AccessStatus::readable);
    // The clock is a local variable and would be destroyed before the fixture's access, so the
    // FolderAccess that uses it has to go first.
    access.reset();
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
