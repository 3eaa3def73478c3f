#include "app/access/FolderAccess.h"

#include "FolderAccessTesting.h"
#include "core/platform/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {

using enum FolderPurpose;
using Status = FolderAccess::AccessStatus;

const std::vector<std::string> recommendedPaths = {"/Applications",
                                                   "/home/u/Downloads",
                                                   "/home/u/Library/Developer",
                                                   "/home/u/.Trash",
                                                   "/home/u/Library/LaunchAgents",
                                                   "/Library/LaunchAgents",
                                                   "/Library/LaunchDaemons"};

class RecommendedAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the recommended folders exist unless a test says otherwise.
        for (const std::string& path : recommendedPaths) {
            world.probe.open(path);
        }
    }

    bool restore() { return QCoro::waitFor(access->restoreRecommendedAccessAfterRestart()); }
    void enable(std::vector<RecommendedFolder> folders) {
        QCoro::waitFor(access->enableReadableRecommended(std::move(folders)));
    }
    void completedSetup() {
        world.preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
    }

    Paths::ScopedHome home{"/home/u"};
    FolderAccessWorld world;
    std::unique_ptr<FolderAccess> access;
};

TEST_F(RecommendedAccessTest, SandboxedNeitherRestoresNorChecks) {
    world.preferences.setBool(FolderAccess::diskAccessSetupPendingKey, true);
    world.storeGrants({grantOf("/data", {storage})});
    access = world.makeAccess(true);

    EXPECT_FALSE(restore());
    enable(RecommendedFolder::current());

    EXPECT_EQ(access->message(), "This edition requires individual folder approval. Full Disk "
                                 "Access does not override its sandbox.");
    EXPECT_FALSE(access->messageIsSuccess());
    EXPECT_TRUE(access->accessStatus().empty());
    EXPECT_EQ(pathsOf(access->grants()), std::vector<std::string>{"/data"});
    EXPECT_TRUE(world.probe.probed().empty());
}

TEST_F(RecommendedAccessTest, FirstLaunchRestoresNothing) {
    access = world.makeAccess();
    EXPECT_FALSE(restore());
    EXPECT_TRUE(world.probe.probed().empty());
    EXPECT_TRUE(access->grants().empty());
}

TEST_F(RecommendedAccessTest, PendingSetupRunsTheCheckAndReportsItWhateverItFound) {
    world.preferences.setBool(FolderAccess::diskAccessSetupPendingKey, true);
    for (const std::string& path : recommendedPaths) {
        world.probe.fail(path, EACCES);
    }
    access = world.makeAccess();
    EXPECT_TRUE(restore());
    EXPECT_TRUE(access->grants().empty());
    EXPECT_EQ(access->accessStatus().at("/home/u/.Trash"), Status::unavailable);

    // Also when the save fails.
    world.probe.open("/Applications");
    world.bookmarks.failCreating("/Applications");
    EXPECT_TRUE(restore());
    EXPECT_EQ(access->message(), "Couldn’t save the readable folder selections. No bookmark for "
                                 "/Applications.");
}

TEST_F(RecommendedAccessTest, CompletedSetupActsOnlyOnANewlyReadableUngrantedTrash) {
    struct Case {
        const char* name;
        std::vector<std::string> removed;
        std::vector<FolderGrant> grants;
        bool trashReadable;
    };
    const Case cases[] = {
        {"the Trash was removed by the user", {"/home/u/.Trash/"}, {}, true},
        {"the Trash is granted already", {}, {grantOf("/home/u/.Trash", {storage})}, true},
        {"the Trash is still unreadable", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderAccessWorld fresh;
        fresh.preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
        fresh.preferences.setTextList(FolderAccess::removedRecommendedPathsKey, c.removed);
        fresh.storeGrants(c.grants);
        if (!c.trashReadable) {
            fresh.probe.fail("/home/u/.Trash", EACCES);
        }
        auto unchanged = fresh.makeAccess();
        EXPECT_FALSE(QCoro::waitFor(unchanged->restoreRecommendedAccessAfterRestart()));
        EXPECT_EQ(unchanged->grants(), c.grants);
        EXPECT_EQ(unchanged->message(), std::nullopt);
        EXPECT_TRUE(unchanged->accessStatus().empty());
        EXPECT_EQ(fresh.probe.probed().size(), c.trashReadable ? 0u : 1u);
    }
}

TEST_F(RecommendedAccessTest, NewlyReadableTrashGrantsTheReadableFoldersTheUserDidNotRemove) {
    completedSetup();
    world.preferences.setTextList(FolderAccess::removedRecommendedPathsKey,
                                  {"/home/u/Downloads/", "/Library/LaunchDaemons"});
    world.probe.fail("/home/u/Library/Developer", ENOENT);
    access = world.makeAccess();

    EXPECT_TRUE(restore());

    EXPECT_EQ(pathsOf(access->grants()),
              (std::vector<std::string>{"/Applications", "/home/u/.Trash",
                                        "/home/u/Library/LaunchAgents", "/Library/LaunchAgents"}));
    EXPECT_EQ(access->grants()[0].purposes, (std::set{applications, storage}));
    EXPECT_EQ(access->grants()[1].purposes, std::set{storage});
    EXPECT_EQ(access->message(), "Not yet readable: Developer. Check system settings or folder "
                                 "permissions.");
    EXPECT_EQ(access->accessFailures(),
              (std::map<std::string, std::string>{
                  {"/home/u/Library/Developer", "Folder does not currently exist."}}));
    EXPECT_FALSE(world.probe.probedOnMainThread());
}

TEST_F(RecommendedAccessTest, AllRecommendedButTheTrashReadable) {
    world.probe.fail("/home/u/.Trash", EACCES);
    access = world.makeAccess();
    enable(RecommendedFolder::current());
    EXPECT_EQ(access->message(),
              "Not yet readable: Trash. Check system settings or folder permissions.");
    EXPECT_FALSE(access->messageIsSuccess());
    EXPECT_EQ(access->grants().size(), 6u);
    EXPECT_EQ(access->accessFailures().at("/home/u/.Trash"),
              "The system denied folder access to this running copy of Kestrune.");
}

TEST_F(RecommendedAccessTest, WithNoFoldersOnlyTheGrantsAreCheckedAndNamed) {
    world.storeGrants({grantOf("/data/projects", {storage}, 1), grantOf("/mnt/usb", {storage}, 2)});
    world.probe.fail("/mnt/usb", ENOENT);
    access = world.makeAccess();

    enable({});

    EXPECT_EQ(access->message(),
              "Not yet readable: usb. Check system settings or folder permissions.");
    EXPECT_EQ(access->accessStatus().at("/data/projects"), Status::readable);
    EXPECT_EQ(pathsOf(access->grants()), (std::vector<std::string>{"/data/projects", "/mnt/usb"}));

    world.probe.open("/mnt/usb");
    enable({});
    EXPECT_EQ(access->message(), "All selected folders are ready.");
    EXPECT_TRUE(access->messageIsSuccess());
    EXPECT_TRUE(access->accessFailures().empty());
}

TEST_F(RecommendedAccessTest, NoFoldersAndNoGrantsSaveAnEmptyListAsSuccess) {
    access = world.makeAccess();
    enable({});
    EXPECT_EQ(world.preferences.data(FolderAccess::grantsKey), bytesOf("[]"));
    EXPECT_EQ(access->message(), "All selected folders are ready.");
    EXPECT_TRUE(access->messageIsSuccess());
}

TEST_F(RecommendedAccessTest, AGrantedReadableFolderGetsAFreshBookmarkAndKeepsItsPurposes) {
    FolderGrant grant = grantOf("/Applications", {storage});
    grant.bookmark = bytesOf("old");
    world.storeGrants({grant});
    access = world.makeAccess();

    enable({{"Applications", applications, "/Applications"}});

    ASSERT_EQ(access->grants().size(), 1u);
    EXPECT_EQ(access->grants()[0].id, grant.id);
    EXPECT_EQ(access->grants()[0].purposes, std::set{storage});
    EXPECT_EQ(access->grants()[0].bookmark, Bookmarks::make("/Applications"));
}

TEST_F(RecommendedAccessTest, OneStatusAndFailurePerStandardPath) {
    access = world.makeAccess();
    world.probe.fail("/gone/", ENOENT);
    world.probe.fail("/gone", ENOENT);
    enable({{"Gone", storage, "/gone/"}, {"Gone again", storage, "/gone"}});
    EXPECT_EQ(access->accessStatus(),
              (std::map<std::string, Status>{{"/gone", Status::unavailable}}));
    EXPECT_EQ(access->accessFailures().size(), 1u);
    EXPECT_EQ(access->message(),
              "Not yet readable: Gone, Gone again. Check system settings or folder permissions.");
}

TEST_F(RecommendedAccessTest, ARejectedFolderThatOpensIsReportedAsUnavailableDuringTheCheck) {
    access = world.makeAccess();
    QCoro::waitFor(access->enableReadableRecommended(
        {{"Downloads", storage, "/home/u/Downloads"}},
        [](const std::string& path) { return path != "/home/u/Downloads"; }));
    EXPECT_EQ(access->accessFailures().at("/home/u/Downloads"),
              "Folder access was unavailable during the check.");
    EXPECT_TRUE(access->grants().empty());
}

} // namespace
} // namespace kestrune
