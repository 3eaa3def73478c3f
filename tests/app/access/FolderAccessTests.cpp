/*
 * Checks how stored grants are loaded, migrated, edited and written back, and how a folder that
 * cannot be opened is explained. Most tests fill the preferences first, because loading and
 * migration happen while the FolderAccess is being made, and then compare its state with what the
 * preferences hold. Edits are expected to reach the stored list at once. Data that cannot be read
 * must survive, even after the user has chosen folders again.
 */
#include "app/access/FolderAccess.h"

#include "FolderAccessTesting.h"
#include "support/FixtureTree.h"
#include "support/ScriptedFilePanels.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using enum FolderPurpose;

constexpr const char* unreadableText =
    "Saved folder access couldn’t be read. Choose folders again to restore observation.";

class FolderAccessTest : public ::testing::Test {
protected:
    FolderAccessWorld world;
};

TEST_F(FolderAccessTest, WithoutStoredGrantsStartsEmptyAndWritesNothing) {
    auto access = world.makeAccess();
    EXPECT_TRUE(access->grants().empty());
    EXPECT_EQ(access->message(), std::nullopt);
    // Nothing at all is written, not even the migration flag, so starting the program without
    // grants leaves the preferences untouched.
    EXPECT_TRUE(world.preferences.values().empty());
}

TEST_F(FolderAccessTest, WritesLegacyAndDuplicateGrantsBackInTheCurrentForm) {
    // Raw JSON, because the encoder no longer writes the first entry's single purpose. Both
    // entries mean one folder once the trailing slash is dropped, so loading has to merge them.
    world.preferences.setData(
        FolderAccess::grantsKey,
        bytesOf("[{\"id\":\"00000000-0000-4000-8000-000000000001\",\"purpose\":\"applications\","
                "\"path\":\"/Applications/\",\"bookmark\":\"YQ==\"},"
                "{\"id\":\"00000000-0000-4000-8000-000000000002\",\"purposes\":[\"storage\"],"
                "\"path\":\"/Applications\",\"bookmark\":\"Yg==\"}]"));

    auto access = world.makeAccess();

    ASSERT_EQ(access->grants().size(), 1u);
    const FolderGrant& grant = access->grants().front();
    // The first entry wins for id and bookmark ("a", not "b"), while the purposes of both are
    // united.
    EXPECT_EQ(grant.id.text(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(grant.path, "/Applications");
    EXPECT_EQ(grant.bookmark, bytesOf("a"));
    EXPECT_EQ(grant.purposes, (std::set{applications, storage}));
    const std::string stored = [&] {
        const Bytes data = *world.preferences.data(FolderAccess::grantsKey);
        return std::string(data.begin(), data.end());
    }();
    // The closing quote is part of the search, so the current key "purposes" does not match and
    // only the legacy key would.
    EXPECT_EQ(stored.find("\"purpose\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"availablePurposes\""), std::string::npos) << stored;
    EXPECT_EQ(world.preferences.boolValue(FolderAccess::unifiedTrackingMigratedKey), true);
}

TEST_F(FolderAccessTest, StorageSwitchedOffInAnOlderVersionMigratesOnlyWhenItIsARealFalse) {
    struct Case {
        const char* name;
        // No value means that the key is not written at all, which differs from writing false.
        std::optional<PreferenceValue> storageEnabled;
        bool storageTracked;
    };
    // Only a stored boolean false switches storage off. Text and integers that look like false
    // count as not set, so tracking stays on.
    const Case cases[] = {
        {"false", PreferenceValue{false}, false},
        {"true", PreferenceValue{true}, true},
        {"absent", std::nullopt, true},
        {"the text false", PreferenceValue{std::string("false")}, true},
        {"the integer 0", PreferenceValue{std::int64_t{0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its own preferences: the migration flag left by one case would stop the
        // migration in the next.
        FolderAccessWorld fresh;
        fresh.storeGrants({grantOf("/Applications", {applications, storage})});
        if (c.storageEnabled) {
            fresh.preferences.set(FolderAccess::storageEnabledKey, *c.storageEnabled);
        }
        auto access = fresh.makeAccess();
        ASSERT_EQ(access->grants().size(), 1u);
        EXPECT_EQ(access->grants()[0].purposes.contains(storage), c.storageTracked);
        // Migration takes storage out of the tracked purposes but leaves it available, so the user
        // can switch it on again.
        EXPECT_TRUE(access->grants()[0].availablePurposes.contains(storage));
        EXPECT_EQ(fresh.preferences.boolValue(FolderAccess::unifiedTrackingMigratedKey), true);
    }
}

TEST_F(FolderAccessTest, StorageMigrationRunsOnce) {
    world.storeGrants({grantOf("/data", {storage})});
    // With the flag already set, the false below is ignored. The same value without the flag would
    // have removed storage, as the "false" case above shows.
    world.preferences.setBool(FolderAccess::unifiedTrackingMigratedKey, true);
    world.preferences.setBool(FolderAccess::storageEnabledKey, false);
    auto access = world.makeAccess();
    EXPECT_EQ(access->grants()[0].purposes, std::set{storage});
}

TEST_F(FolderAccessTest, UnreadableGrantsAreKeptAsideWhenFoldersAreChosenAgain) {
    // One purpose this version does not know, as a newer version could write.
    const Bytes unreadable =
        bytesOf("[{\"id\":\"00000000-0000-4000-8000-000000000001\",\"purposes\":[\"photos\"],"
                "\"path\":\"/p\",\"bookmark\":\"YQ==\"}]");
    world.preferences.setData(FolderAccess::grantsKey, unreadable);
    // A list kept aside by an earlier run stays.
    world.preferences.setData(FolderAccess::unreadableGrantsKey, bytesOf("earlier"));
    auto access = world.makeAccess();
    EXPECT_TRUE(access->grants().empty());
    EXPECT_EQ(access->message(), unreadableText);
    EXPECT_FALSE(access->messageIsSuccess());
    // The flag stays unset because nothing was migrated.
    EXPECT_EQ(world.preferences.boolValue(FolderAccess::unifiedTrackingMigratedKey), std::nullopt);

    // The launch restore does not replace the stored list.
    world.preferences.setBool(FolderAccess::diskAccessSetupPendingKey, true);
    // The restore reports true, yet the stored bytes must be identical afterwards: without a
    // choice by the user the unreadable list may not be lost.
    EXPECT_TRUE(QCoro::waitFor(access->restoreRecommendedAccessAfterRestart()));
    EXPECT_EQ(world.preferences.data(FolderAccess::grantsKey), unreadable);
    EXPECT_TRUE(access->grants().empty());

    // Folders chosen again do, and the unreadable list is kept aside.
    const std::string chosen = "/data";
    ScriptedFilePanels panels;
    panels.answer({chosen});
    // Neither a purpose nor a suggested folder is given, so the folder may be any, and its
    // purposes follow from its name.
    EXPECT_TRUE(QCoro::waitFor(access->choose(panels, std::nullopt, std::nullopt)));
    ASSERT_EQ(access->grants().size(), 1u);
    EXPECT_EQ(access->grants()[0].path, chosen);
    EXPECT_EQ(world.storedGrants(), access->grants());
    // The earlier list keeps its key and the new one goes under the same key with "-2" added, so
    // neither overwrites the other.
    EXPECT_EQ(world.preferences.data(FolderAccess::unreadableGrantsKey), bytesOf("earlier"));
    EXPECT_EQ(world.preferences.data(std::string(FolderAccess::unreadableGrantsKey) + "-2"),
              unreadable);
}

TEST_F(FolderAccessTest, SetTrackingKeepsTheSwitchAvailable) {
    world.storeGrants({grantOf("/Applications", {applications, storage})});
    auto access = world.makeAccess();
    const Uuid id = access->grants()[0].id;

    // Switching off removes a purpose from the tracked set only. After both calls nothing is
    // tracked, but both purposes stay available.
    access->setTracking(storage, false, id);
    access->setTracking(applications, false, id);
    EXPECT_TRUE(access->grants()[0].purposes.empty());
    EXPECT_EQ(access->grants()[0].availablePurposes, (std::set{applications, storage}));

    // Switching on a purpose the grant did not offer adds it to both sets, which keeps tracked
    // purposes among the available ones.
    access->setTracking(launchAgents, true, id);
    EXPECT_EQ(access->grants()[0].purposes, std::set{launchAgents});
    EXPECT_TRUE(access->grants()[0].availablePurposes.contains(launchAgents));
    EXPECT_EQ(world.storedGrants(), access->grants());
}

TEST_F(FolderAccessTest, EditsOfAnUnknownGrantChangeNothing) {
    world.storeGrants({grantOf("/data", {storage})});
    auto access = world.makeAccess();
    Uuid unknown;
    // Sets a byte that grantOf leaves alone, so this id cannot match the stored grant.
    unknown.bytes[0] = 0xEE;
    QSignalSpy grantsChanged(access.get(), &FolderAccess::grantsChanged);

    access->setTracking(applications, true, unknown);
    access->remove(unknown);

    // An unknown id must return early: no signal, no save, no entry in the list of removed paths
    // and no message.
    EXPECT_EQ(grantsChanged.count(), 0);
    EXPECT_EQ(pathsOf(access->grants()), std::vector<std::string>{"/data"});
    EXPECT_EQ(world.preferences.textList(FolderAccess::removedRecommendedPathsKey), std::nullopt);
    EXPECT_EQ(access->message(), std::nullopt);
}

TEST_F(FolderAccessTest, RemovingRemembersThePathOfAnyFolder) {
    world.storeGrants(
        {grantOf("/data", {storage}, 1), grantOf("/Applications", {applications}, 2)});
    // The list already holds /data, so the removal below must not add it twice. The result is also
    // sorted: /old, /data becomes /data, /old.
    world.preferences.setTextList(FolderAccess::removedRecommendedPathsKey, {"/old", "/data"});
    auto access = world.makeAccess();

    access->remove(access->grants()[0].id);

    EXPECT_EQ(pathsOf(access->grants()), std::vector<std::string>{"/Applications"});
    EXPECT_EQ(world.storedGrants(), access->grants());
    EXPECT_EQ(world.preferences.textList(FolderAccess::removedRecommendedPathsKey),
              (std::vector<std::string>{"/data", "/old"}));
}

TEST_F(FolderAccessTest, SelectionAndCompletedSetup) {
    // Made before any grant is stored. The second FolderAccess below reads the same preferences
    // after they are filled.
    auto empty = world.makeAccess();
    EXPECT_TRUE(empty->selection().empty());

    world.storeGrants({grantOf("/data", {storage}, 1), grantOf("/Applications", {}, 2)});
    world.preferences.setBool(FolderAccess::diskAccessSetupPendingKey, true);
    world.preferences.setBool(FolderAccess::diskAccessCheckRequestedKey, true);
    auto access = world.makeAccess();
    // A grant without purposes still counts as selected and appears with an empty set, so it
    // differs from a folder that was never granted.
    EXPECT_EQ(access->selection(), (std::map<std::string, std::set<FolderPurpose>>{
                                       {"/data", {storage}}, {"/Applications", {}}}));

    access->completeSetup();
    EXPECT_EQ(world.preferences.boolValue(FolderAccess::folderSetupCompletedKey), true);
    // The two pending flags are written as false, not removed; a missing key would read as no
    // value.
    EXPECT_EQ(world.preferences.boolValue(FolderAccess::diskAccessSetupPendingKey), false);
    EXPECT_EQ(world.preferences.boolValue(FolderAccess::diskAccessCheckRequestedKey), false);
}

TEST_F(FolderAccessTest, DirectoryAccessFailuresNameTheReason) {
    world.probe.fail("/denied", EACCES);
    world.probe.fail("/not-permitted", EPERM);
    world.probe.fail("/missing", ENOENT);
    world.probe.fail("/file", ENOTDIR);
    // ELOOP stands for the errors without a text of their own. The expected number is built from
    // the constant because its value depends on the platform.
    world.probe.fail("/loop", ELOOP);
    auto access = world.makeAccess();
    // No value means that the folder opened. EACCES and EPERM share one text, since both mean that
    // the system refused.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/readable", std::nullopt},
        {"/denied", "The system denied folder access to this running copy of Kestrune."},
        {"/not-permitted", "The system denied folder access to this running copy of Kestrune."},
        {"/missing", "Folder does not currently exist."},
        {"/file", "This location is not a folder."},
        {"/loop", "The folder could not be opened (system error " + std::to_string(ELOOP) + ")."},
    };
    for (const auto& [path, failure] : cases) {
        EXPECT_EQ(access->directoryAccessFailure(path), failure) << path;
    }
}

// Runs the real probe on real files, so the error codes scripted elsewhere match what the system
// reports. An ordinary file has to fail with ENOTDIR even though it exists.
TEST(FolderProbeSystem, OpensRealFoldersOnly) {
    FixtureTree tree;
    const FolderProbe& probe = FolderProbe::system();
    EXPECT_EQ(probe.openError(tree.folder("folder")), 0);
    EXPECT_EQ(probe.openError(tree.file("file", "")), ENOTDIR);
    EXPECT_EQ(probe.openError(tree.path("missing")), ENOENT);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
