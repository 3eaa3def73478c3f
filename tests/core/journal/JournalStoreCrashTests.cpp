/*
 * Checks that a process killed in the middle of saving or loading leaves a journal that the next
 * run can use. Each test hands killAfterEveryCall() a starting state, an operation that runs
 * through the given FileSystem, and a check of the files left behind. The check loads through a
 * fresh JournalStore and then lets a save or load finish, which must also clear away what the
 * killed one left.
 */
#include "core/journal/JournalStore.h"

#include "core/platform/JsonWriter.h"
#include "support/CrashHarness.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

namespace stdfs = std::filesystem;

// Snapshot ids are random, so two journals from separate calls differ even with equal arguments. A
// test must therefore compare with the very object it saved.
Journal journalWith(double lastChecked, int snapshots) {
    Journal journal;
    for (int index = 0; index < snapshots; ++index) {
        journal.snapshots.push_back(Snapshot::make(Uuid::random(), Date(100 + index), {}, {}, {},
                                                   1000, "volume",
                                                   Coverage::make({"/Applications"}), 1800));
    }
    journal.lastChecked = Date(lastChecked);
    return journal;
}

class JournalStoreCrashTest : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration, and each path is built from the one
    // before it, so the tree has to stay first.
    FixtureTree tree;
    std::string data = tree.path("Data/Kestrune");
    std::string journalFile = data + "/journal.json";
    std::string backup = data + "/Backups/pre-v2";
    const Journal previous = journalWith(1, 2);
    const Journal next = journalWith(2, 3);

    // Loads the journal through a new store, as the next run of the application does.
    Journal nextRunLoads(bool withBackup = false) {
        // Without the backup path, loading creates no Backups folder, which would otherwise spoil
        // the exact list of entries checked after a save.
        JournalStore store(journalFile, std::nullopt,
                           withBackup ? std::optional(backup) : std::nullopt);
        return store.load();
    }
};

TEST_F(JournalStoreCrashTest, KilledSaveLeavesTheOldOrTheNewJournalAndNoLeftoverAfterTheNextSave) {
    const int kills = killAfterEveryCall({
        .prepare =
            [&] {
                // Clears what the previous round left, so that every kill meets the same starting
                // state.
                stdfs::remove_all(data);
                // This save does not use the harness's file system, so only the replacement of an
                // existing journal is interrupted.
                JournalStore(journalFile).save(previous);
            },
        .write = [&](FileSystem& fs) { JournalStore(journalFile, {}, {}, fs).save(next); },
        .check =
            [&](const CrashOutcome& outcome) {
                SCOPED_TRACE(outcome.description());
                const Journal loaded = nextRunLoads();
                // After a kill either journal is acceptable, but never a mixture or an empty one.
                // A save that ran to its end must have stored the new journal.
                EXPECT_TRUE(loaded == next || (!outcome.completed() && loaded == previous));
                EXPECT_EQ(modeOf(journalFile), 0600u);
                JournalStore(journalFile).save(next);
                // An exact list, so a temporary file surviving from the killed save fails the
                // test.
                EXPECT_EQ(entriesUnder(data), std::set<std::string>{"journal.json"});
            },
    });
    // Guards against a run that passes because hardly any call was interrupted.
    EXPECT_GT(kills, 5);
}

TEST_F(JournalStoreCrashTest, KilledFirstSaveUnderARestrictiveUmaskNeverLocksTheFolder) {
    // This mask takes the owner's write permission away: a folder asked for with 0700 would come
    // out as 0500, and nothing could be created inside it.
    const UmaskGuard umask(0277);
    killAfterEveryCall({
        .prepare = [&] { stdfs::remove_all(tree.path("Data")); },
        .write = [&](FileSystem& fs) { JournalStore(journalFile, {}, {}, fs).save(next); },
        .check =
            [&](const CrashOutcome& outcome) {
                SCOPED_TRACE(outcome.description());
                for (const std::string& folder : {tree.path("Data"), data}) {
                    // A kill may come before the folder is made. Once it exists it must already
                    // have its final mode, since no later step of the killed process could correct
                    // it.
                    if (stdfs::exists(folder)) {
                        EXPECT_EQ(modeOf(folder), 0700u) << folder;
                    }
                }
                const Journal loaded = nextRunLoads();
                // There was no earlier journal, so the old state is the empty one.
                EXPECT_TRUE(loaded == next || (!outcome.completed() && loaded == Journal{}));
                JournalStore(journalFile).save(next);
                EXPECT_EQ(entriesUnder(tree.path("Data")),
                          (std::set<std::string>{"Kestrune", "Kestrune/journal.json"}));
            },
    });
}

TEST_F(JournalStoreCrashTest,
       KilledFirstLoadLeavesTheHistoryAsItWasAndTheNextLoadCompletesTheBackup) {
    const std::string stored = encodeJson(previous);
    const std::string activity = "[]";
    killAfterEveryCall({
        .prepare =
            [&] {
                stdfs::remove_all(data);
                tree.file("Data/Kestrune/journal.json", stored);
                tree.file("Data/Kestrune/system-activity.json", activity);
            },
        .write =
            [&](FileSystem& fs) { JournalStore(journalFile, std::nullopt, backup, fs).load(); },
        .check =
            [&](const CrashOutcome& outcome) {
                SCOPED_TRACE(outcome.description());
                // Loading only reads the journal, so its bytes are unchanged wherever the kill
                // fell.
                EXPECT_EQ(contents(journalFile), stored);
                // The backup's final name may appear only together with its completion list; a
                // partial copy has to remain under another name.
                if (stdfs::exists(backup)) {
                    EXPECT_EQ(contents(backup + "/complete.json"),
                              R"(["journal.json","system-activity.json"])");
                }
                EXPECT_EQ(nextRunLoads(true), previous);
                // Naming every entry also proves that the second load removed the temporary folder
                // of the killed one.
                EXPECT_EQ(entriesUnder(data),
                          (std::set<std::string>{"journal.json", "system-activity.json", "Backups",
                                                 "Backups/pre-v2", "Backups/pre-v2/complete.json",
                                                 "Backups/pre-v2/journal.json",
                                                 "Backups/pre-v2/system-activity.json"}));
                EXPECT_EQ(contents(backup + "/journal.json"), stored);
                EXPECT_EQ(contents(backup + "/system-activity.json"), activity);
                EXPECT_EQ(modeOf(backup + "/journal.json"), 0600u);
            },
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
