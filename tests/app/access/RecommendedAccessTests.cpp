/*
 * Checks how FolderAccess turns the recommended folders into grants, statuses, failures and a
 * message, both at launch and in an explicit check. A test puts preferences and stored grants into
 * a FolderAccessWorld, builds the access object from it, and runs each coroutine to its end with
 * QCoro::waitFor before it looks at the results. Preferences and grants have to be in place before
 * the object is built, while the probe's answers may change between two runs of the same object.
 * The last test starts several checks without waiting, to see them hang side by side.
 */
#include "app/access/FolderAccess.h"

#include "FolderAccessTesting.h"
#include "app/platform/BackgroundWork.h"
#include "core/platform/Paths.h"
#include "support/BackgroundWorkEnd.h"
#include "support/EnvironmentGuard.h"
#include "support/FixtureTree.h"
#include "support/Gate.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using enum FolderPurpose;
using Status = FolderAccess::AccessStatus;
// Given to makeAccess by the tests in which a readable Trash is the sign that a launch after setup
// may act. Without it, such a launch opens no folder at all.
constexpr auto shownByTrash = FolderAccess::FullAccess::shownByTrash;

// Spelled out for the home /home/u, which the fixture sets. The order counts: Downloads is at
// index 2, and the grants of a full check come out in this order. With eight entries, one
// unreadable folder leaves seven grants.
const std::vector<std::string> recommendedPaths = {
    "/usr/share/applications",   "/home/u/.local/share/applications",
    "/home/u/Downloads",         "/home/u/.local/share/Trash",
    "/home/u/.config/autostart", "/home/u/.config/systemd/user",
    "/etc/xdg/autostart",        "/etc/systemd/system"};

class RecommendedAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the recommended folders exist unless a test says otherwise.
        for (const std::string& path : recommendedPaths) {
            world.probe.open(path);
        }
    }

    // Runs the launch path to its end. The result is true when a check ran, even one that granted
    // nothing, and false when grants and message were left alone. A test must have made access
    // first.
    bool restore() { return QCoro::waitFor(access->restoreRecommendedAccessAfterRestart()); }
    // Runs an explicit check without a readability function of its own, so the answers come from
    // the world's probe. An empty list still checks the folders already granted.
    void enable(std::vector<RecommendedFolder> folders) {
        QCoro::waitFor(access->enableReadableRecommended(std::move(folders)));
    }
    // Has to run before makeAccess, like the other preferences, so that the launch counts as one
    // after setup and not as a first launch.
    void completedSetup() {
        world.preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
    }

    // Members are destroyed in reverse order: access goes before the world it was made from, and
    // the home override is lifted last.
    Paths::ScopedHome home{"/home/u"};
    FolderAccessWorld world;
    std::unique_ptr<FolderAccess> access;
};

TEST_F(RecommendedAccessTest, SandboxedRestoresNothingAtLaunch) {
    // The pending flag makes an unsandboxed launch run the check, so the false result below comes
    // from the sandbox argument and not from a lack of work.
    world.preferences.setBool(FolderAccess::diskAccessSetupPendingKey, true);
    world.storeGrants({grantOf("/data", {storage})});
    access = world.makeAccess(true);

    EXPECT_FALSE(restore());
    EXPECT_TRUE(access->accessStatus().empty());
    // The stored grant is still loaded; only the check is left out, which is why no folder has a
    // status.
    EXPECT_EQ(pathsOf(access->grants()), std::vector<std::string>{"/data"});
    EXPECT_TRUE(world.probe.probed().empty());
}

TEST_F(RecommendedAccessTest, CheckingNeverSpeaksOfASandboxedEdition) {
    // Linux has no sandboxed edition: whatever the flag, the check reads the folders and says
    // what it found.
    for (const bool sandboxed : {false, true}) {
        SCOPED_TRACE(sandboxed);
        world.storeGrants({grantOf("/data", {storage})});
        world.probe.open("/data");
        access = world.makeAccess(sandboxed);
        // With no folders offered, /data is the only one checked, and the message depends on it
        // alone.
        enable({});
        const std::string message = access->message().value_or("");
        EXPECT_EQ(message, "All selected folders are ready.");
        EXPECT_EQ(access->accessStatus().at("/data"), Status::readable);
    }
}

TEST_F(RecommendedAccessTest, LaunchReadsTheRecommendedFoldersWithTheUserDirsDownloadFolder) {
    FixtureTree tree;
    // Replaces the fixture's /home/u for this test. As a local it ends before the fixture's own
    // override, so the two are undone in the right order.
    const Paths::ScopedHome fixtureHome(tree.folder("home"));
    // With both variables unset, the config and data folders are looked for under the fixture
    // home, whatever the machine that runs the test has set.
    const EnvironmentGuard configHome("XDG_CONFIG_HOME", std::nullopt);
    const EnvironmentGuard dataHome("XDG_DATA_HOME", std::nullopt);
    // The entry needs $HOME expanded and has letters outside ASCII, so both must survive on the
    // way to the folder's path.
    tree.file("home/.config/user-dirs.dirs",
              "XDG_DOWNLOAD_DIR=\"$HOME/T\u00e9l\u00e9chargements\"\n");
    access = world.makeAccess();
    int published = 0;
    QObject::connect(access.get(), &FolderAccess::recommendedFoldersChanged, [&] { ++published; });
    EXPECT_TRUE(access->recommendedFolders().empty()) << "nothing is read on construction";

    // A first launch restores nothing, yet it reads the folder list and publishes it once. The two
    // results are independent of each other.
    EXPECT_FALSE(restore());
    ASSERT_EQ(access->recommendedFolders().size(), 8u);
    EXPECT_EQ(access->recommendedFolders()[2].path, tree.path("home/T\u00e9l\u00e9chargements"));
    EXPECT_EQ(access->recommendedFolders(), RecommendedFolder::current());
    EXPECT_EQ(published, 1);

    QCoro::waitFor(access->readRecommendedFolders());
    EXPECT_EQ(published, 1) << "an unchanged list is not published again";
    // Only the download entry changes, from one folder name to another. That is enough for the
    // list to differ and be published a second time.
    tree.file("home/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n");
    QCoro::waitFor(access->readRecommendedFolders());
    EXPECT_EQ(access->recommendedFolders()[2].path, tree.path("home/Incoming"));
    EXPECT_EQ(published, 2);
}

TEST_F(RecommendedAccessTest, FirstLaunchRestoresNothing) {
    // Neither setup flag is stored, although the recommended folders are readable. Readability
    // alone must not lead to grants before the user has been through setup.
    access = world.makeAccess();
    EXPECT_FALSE(restore());
    EXPECT_TRUE(world.probe.probed().empty());
    EXPECT_TRUE(access->grants().empty());
}

TEST_F(RecommendedAccessTest, PendingSetupRunsTheCheckAndReportsItWhateverItFound) {
    world.preferences.setBool(FolderAccess::diskAccessSetupPendingKey, true);
    for (const std::string& path : recommendedPaths) {
        // EACCES means that the folder is there but closed, so it gets the status unavailable. A
        // missing folder without a grant would be left out instead.
        world.probe.fail(path, EACCES);
    }
    access = world.makeAccess();
    EXPECT_TRUE(restore());
    EXPECT_TRUE(access->grants().empty());
    EXPECT_EQ(access->accessStatus().at("/home/u/.local/share/Trash"), Status::unavailable);

    // Also when the save fails.
    world.probe.open("/usr/share/applications");
    // Just one folder opens now, so it is the only one that needs a bookmark. The failed save
    // takes over the message, and the folders that are still unreadable are not named. The pending
    // flag is not set again for this second restore.
    world.bookmarks.failCreating("/usr/share/applications");
    EXPECT_TRUE(restore());
    EXPECT_EQ(access->message(), "Couldn’t save the readable folder selections. No bookmark for "
                                 "/usr/share/applications.");
}

TEST_F(RecommendedAccessTest, WithoutFullAccessALaunchAfterSetupAddsAndChecksNothing) {
    struct Case {
        const char* name;
        std::vector<FolderGrant> grants;
        std::vector<std::string> removed;
    };
    // Each case leaves readable recommended folders without a grant, so a launch that did look at
    // them would show it in the grants or in the probe's record.
    const Case cases[] = {
        {"one granted folder, every recommended folder readable",
         {grantOf("/home/u/Projects", {storage})},
         {}},
        {"no grants at all", {}, {}},
        {"a removed recommended folder", {}, {"/etc/systemd/system"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world, because the probe remembers what it was asked and a shared
        // one would carry that over to the next case.
        FolderAccessWorld fresh;
        for (const std::string& path : recommendedPaths) {
            fresh.probe.open(path);
        }
        fresh.preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
        fresh.preferences.setTextList(FolderAccess::removedRecommendedPathsKey, c.removed);
        fresh.storeGrants(c.grants);
        auto unchanged = fresh.makeAccess();
        EXPECT_FALSE(QCoro::waitFor(unchanged->restoreRecommendedAccessAfterRestart()));
        EXPECT_EQ(unchanged->grants(), c.grants);
        // The stored list is compared as well as the one in memory, as a launch could save a
        // change that the object does not show.
        EXPECT_EQ(fresh.storedGrants(), c.grants);
        EXPECT_EQ(unchanged->message(), std::nullopt);
        EXPECT_TRUE(fresh.probe.probed().empty());
    }
}

TEST_F(RecommendedAccessTest, CompletedSetupActsOnlyOnANewlyReadableUngrantedTrash) {
    struct Case {
        const char* name;
        std::vector<std::string> removed;
        std::vector<FolderGrant> grants;
        bool trashReadable;
    };
    // The removed path ends in a slash and the recommended one does not, so the first case also
    // needs the two spellings to be treated as one folder.
    const Case cases[] = {
        {"the Trash was removed by the user", {"/home/u/.local/share/Trash/"}, {}, true},
        {"the Trash is granted already",
         {},
         {grantOf("/home/u/.local/share/Trash", {storage})},
         true},
        {"the Trash is still unreadable", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderAccessWorld fresh;
        fresh.preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
        fresh.preferences.setTextList(FolderAccess::removedRecommendedPathsKey, c.removed);
        fresh.storeGrants(c.grants);
        if (!c.trashReadable) {
            fresh.probe.fail("/home/u/.local/share/Trash", EACCES);
        }
        auto unchanged = fresh.makeAccess(false, shownByTrash);
        EXPECT_FALSE(QCoro::waitFor(unchanged->restoreRecommendedAccessAfterRestart()));
        EXPECT_EQ(unchanged->grants(), c.grants);
        EXPECT_EQ(unchanged->message(), std::nullopt);
        EXPECT_TRUE(unchanged->accessStatus().empty());
        // A Trash that was removed or is granted already is ruled out before the disk is touched,
        // so nothing is probed. Otherwise one probe is made, and its failure ends the launch
        // without a status or a message.
        EXPECT_EQ(fresh.probe.probed().size(), c.trashReadable ? 0u : 1u);
    }
}

TEST_F(RecommendedAccessTest, NewlyReadableTrashGrantsTheReadableFoldersTheUserDidNotRemove) {
    completedSetup();
    // Downloads is stored with a trailing slash and must still match the recommended path without
    // one.
    world.preferences.setTextList(FolderAccess::removedRecommendedPathsKey,
                                  {"/home/u/Downloads/", "/etc/systemd/system"});
    world.probe.fail("/home/u/.config/systemd/user", EACCES);
    access = world.makeAccess(false, shownByTrash);

    EXPECT_TRUE(restore());

    // Of the eight folders two were removed by the user and one cannot be read, which leaves five,
    // in the order of the recommended list.
    EXPECT_EQ(
        pathsOf(access->grants()),
        (std::vector<std::string>{"/usr/share/applications", "/home/u/.local/share/applications",
                                  "/home/u/.local/share/Trash", "/home/u/.config/autostart",
                                  "/etc/xdg/autostart"}));
    // A new grant has the folder's own purpose and storage as well; for the Trash, storage is the
    // only one.
    EXPECT_EQ(access->grants()[0].purposes, (std::set{applications, storage}));
    EXPECT_EQ(access->grants()[2].purposes, std::set{storage});
    EXPECT_EQ(access->grants()[3].purposes, (std::set{launchAgents, storage}));
    // The message uses the folder's display name and the failures use its path. The two removed
    // folders appear in neither.
    EXPECT_EQ(access->message(), "Not yet readable: Your user services. Check system settings or "
                                 "folder permissions.");
    EXPECT_EQ(access->accessFailures(),
              (std::map<std::string, std::string>{
                  {"/home/u/.config/systemd/user",
                   "The system denied folder access to this running copy of Kestrune."}}));
    // Opening a folder can block for as long as its file system does, so it must not happen on the
    // main thread.
    EXPECT_FALSE(world.probe.probedOnMainThread());
}

TEST_F(RecommendedAccessTest, AllRecommendedButTheTrashReadable) {
    world.probe.fail("/home/u/.local/share/Trash", EACCES);
    access = world.makeAccess();
    enable(RecommendedFolder::current());
    EXPECT_EQ(access->message(),
              "Not yet readable: Trash. Check system settings or folder permissions.");
    // A single unreadable folder is enough to deny success, although the other seven are granted
    // by the same check.
    EXPECT_FALSE(access->messageIsSuccess());
    EXPECT_EQ(access->grants().size(), 7u);
    EXPECT_EQ(access->accessFailures().at("/home/u/.local/share/Trash"),
              "The system denied folder access to this running copy of Kestrune.");
}

TEST_F(RecommendedAccessTest, WithNoFoldersOnlyTheGrantsAreCheckedAndNamed) {
    world.storeGrants({grantOf("/data/projects", {storage}, 1), grantOf("/mnt/usb", {storage}, 2)});
    world.probe.fail("/mnt/usb", ENOENT);
    access = world.makeAccess();

    enable({});

    // A granted folder that is not among those offered has no display name, so the last part of
    // its path stands in the message: /mnt/usb becomes usb.
    EXPECT_EQ(access->message(),
              "Not yet readable: usb. Check system settings or folder permissions.");
    EXPECT_EQ(access->accessStatus().at("/data/projects"), Status::readable);
    // A grant is kept when its folder is missing, as a drive that is unplugged now may come back
    // later.
    EXPECT_EQ(pathsOf(access->grants()), (std::vector<std::string>{"/data/projects", "/mnt/usb"}));

    world.probe.open("/mnt/usb");
    enable({});
    EXPECT_EQ(access->message(), "All selected folders are ready.");
    EXPECT_TRUE(access->messageIsSuccess());
    // The second check replaces the failures of the first and does not add to them.
    EXPECT_TRUE(access->accessFailures().empty());
}

TEST_F(RecommendedAccessTest, NoFoldersAndNoGrantsSaveAnEmptyListAsSuccess) {
    access = world.makeAccess();
    enable({});
    // An empty list is written out as an empty JSON array; the key is not left unset.
    EXPECT_EQ(world.preferences.data(FolderAccess::grantsKey), bytesOf("[]"));
    EXPECT_EQ(access->message(), "All selected folders are ready.");
    EXPECT_TRUE(access->messageIsSuccess());
}

TEST_F(RecommendedAccessTest, AGrantedReadableFolderGetsAFreshBookmarkAndKeepsItsPurposes) {
    FolderGrant grant = grantOf("/Applications", {storage});
    grant.bookmark = bytesOf("old");
    world.storeGrants({grant});
    access = world.makeAccess();

    // The folder is offered for applications while its grant says storage. The stored id and
    // purposes win, and just the bookmark is made again.
    enable({{"Applications", applications, "/Applications"}});

    ASSERT_EQ(access->grants().size(), 1u);
    EXPECT_EQ(access->grants()[0].id, grant.id);
    EXPECT_EQ(access->grants()[0].purposes, std::set{storage});
    EXPECT_EQ(access->grants()[0].bookmark, Bookmarks::make("/Applications"));
}

TEST_F(RecommendedAccessTest, OneStatusAndFailurePerStandardPath) {
    access = world.makeAccess();
    // Both spellings are made to fail, so the result does not depend on which of them the check
    // opens.
    world.probe.fail("/locked/", EACCES);
    world.probe.fail("/locked", EACCES);
    enable({{"Locked", storage, "/locked/"}, {"Locked again", storage, "/locked"}});
    EXPECT_EQ(access->accessStatus(),
              (std::map<std::string, Status>{{"/locked", Status::unavailable}}));
    EXPECT_EQ(access->accessFailures().size(), 1u);
    // The status and the failure are merged under the path without the slash, but the message
    // still names each folder that was offered.
    EXPECT_EQ(
        access->message(),
        "Not yet readable: Locked, Locked again. Check system settings or folder permissions.");
}

TEST_F(RecommendedAccessTest, AnOfferedFolderThatDoesNotExistIsLeftOutOfTheCheck) {
    struct Case {
        const char* name;
        int error;
        bool granted;
        // The folder's status afterwards, none when it has no entry.
        std::optional<Status> status;
        std::string message;
    };
    // The same folder is tried three ways. ENOENT without a grant means there is nothing to
    // report, so the check counts as a success. With a grant, or with EACCES, the folder is named
    // as not yet readable.
    const Case cases[] = {
        {"missing and not granted", ENOENT, false, std::nullopt, "All selected folders are ready."},
        {"missing but granted", ENOENT, true, Status::unavailable,
         "Not yet readable: Your user services. Check system settings or folder permissions."},
        {"present and unreadable", EACCES, false, Status::unavailable,
         "Not yet readable: Your user services. Check system settings or folder permissions."},
    };
    const std::string services = "/home/u/.config/systemd/user";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderAccessWorld fresh;
        fresh.probe.fail(services, c.error);
        fresh.storeGrants(c.granted ? std::vector{grantOf(services, {launchAgents})}
                                    : std::vector<FolderGrant>{});
        auto checking = fresh.makeAccess();
        QCoro::waitFor(checking->enableReadableRecommended(RecommendedFolder::current()));
        EXPECT_EQ(checking->message(), c.message);
        const auto status = checking->accessStatus().find(services);
        EXPECT_EQ(status == checking->accessStatus().end() ? std::nullopt
                                                           : std::optional(status->second),
                  c.status);
        EXPECT_EQ(checking->accessFailures().contains(services), c.status.has_value());
        // Seven folders are granted by the check. When the services folder had a stored grant,
        // that one is kept in spite of the failure and makes eight.
        EXPECT_EQ(checking->grants().size(), c.granted ? 8u : 7u)
            << "every other recommended folder is granted, the missing one never";
    }
}

TEST_F(RecommendedAccessTest, ARejectedFolderThatOpensIsReportedAsUnavailableDuringTheCheck) {
    access = world.makeAccess();
    // The function passed in says no while the world's probe would open the folder. There is then
    // no system error to explain the failure, so it gets the general text.
    QCoro::waitFor(access->enableReadableRecommended(
        {{"Downloads", storage, "/home/u/Downloads"}},
        [](const std::string& path) { return path != "/home/u/Downloads"; }));
    EXPECT_EQ(access->accessFailures().at("/home/u/Downloads"),
              "Folder access was unavailable during the check.");
    EXPECT_TRUE(access->grants().empty());
}

TEST_F(RecommendedAccessTest, ChecksWaitingOnAFolderThatNeverAnswersLeaveOtherWorkServed) {
    // Each check that meets a mount that stopped answering keeps its thread while it hangs; more
    // of them than the utility pool has threads must neither wait for one another nor keep that
    // pool's other work waiting.
    const int utilityThreads = BackgroundWork::utilityPool().maxThreadCount();
    BackgroundWork::utilityPool().setMaxThreadCount(2);
    world.storeGrants({grantOf("/mnt/gone", {storage})});
    access = world.makeAccess(false);
    Gate mount;
    mount.hold();
    // Holds the gate by reference, so the gate must outlive every check that uses this function.
    const FolderAccess::ReadabilityCheck hangs = [&mount](const std::string& path) {
        if (path == "/mnt/gone") {
            mount.pass();
        }
        return true;
    };
    std::vector<QCoro::Task<>> checks;
    for (int check = 0; check < 3; ++check) {
        // A QCoro task starts running when it is called, so all three checks are under way before
        // any of them is waited for.
        checks.push_back(access->enableReadableRecommended({}, hangs));
    }
    // With two utility threads, a third arrival is possible only if the checks do not take their
    // threads from that pool. A failure here must not return early, since the gate would stay held
    // and the pool small.
    EXPECT_TRUE(waitUntil([&] { return mount.arrivals() == 3; }));

    QFuture<int> other = BackgroundWork::run([] { return 7; });
    EXPECT_TRUE(waitUntil([&] { return other.isFinished(); }));

    // The gate has to open before the waits below, which would otherwise never end.
    mount.release();
    for (QCoro::Task<>& check : checks) {
        QCoro::waitFor(std::move(check));
    }
    EXPECT_EQ(access->accessStatus().at("/mnt/gone"), Status::readable);
    waitForBackgroundWork();
    BackgroundWork::utilityPool().setMaxThreadCount(utilityThreads);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
