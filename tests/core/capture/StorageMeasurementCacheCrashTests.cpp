/*
 * Interrupts the saving of the measurement cache at many points and checks what is left on disk
 * after each one. For every interruption the harness prepares the data folder, runs a scan through
 * the file system it supplies and hands the outcome to the check. The cache must be either
 * readable or, during a first save, absent, and a following scan must clear away any leftover
 * file.
 */
#include "core/capture/ComponentStorageScanner.h"

#include "support/CrashHarness.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(StorageMeasurementCacheCrash, KilledSavesLeaveAReadableCacheAndNoLeftoverAfterTheNextRun) {
    FixtureTree fixture;
    fixture.file("measured/one/a.txt", "aaaa");
    fixture.file("measured/two/b.txt", "bb");
    // The cache lies beside the measured folders, not inside them, so saving it cannot change the
    // sizes 4 and 2 expected below.
    const std::string data = fixture.path("data");
    const std::string cachePath = data + "/storage-measurements.json";
    const auto one = StorageMeasurementItem::directory(fixture.path("measured/one"));
    const auto two = StorageMeasurementItem::directory(fixture.path("measured/two"));
    // The old size of 1 differs from the real 4 bytes, so a completed run that failed to replace
    // the record would be noticed.
    const StorageMeasurementRecord old{.item = one, .bytes = 1};

    // With a cache from an earlier run, and the very first save that creates the folder.
    for (const bool firstSave : {false, true}) {
        SCOPED_TRACE(firstSave ? "first save" : "later save");
        const int kills = killAfterEveryCall({
            .prepare =
                [&] {
                    // Each run starts from the same state, whatever the previous killed run left
                    // behind.
                    std::filesystem::remove_all(data);
                    if (!firstSave) {
                        std::filesystem::create_directories(data);
                        Files::writeAtomically(cachePath,
                                               encodeStorageMeasurementCache({{one.path, old}}));
                    }
                },
            // Two measured items: two saves.
            .write =
                [&](FileSystem& fs) {
                    // The scanner must use the harness's file system, or its calls could not be
                    // counted and interrupted.
                    ComponentStorageScanner scanner(cachePath, 1'000'000, systemClock(), fs);
                    scanner.collect({one, two}, 60, 0);
                },
            .check =
                [&](const CrashOutcome& outcome) {
                    SCOPED_TRACE(outcome.description());
                    if (std::filesystem::exists(cachePath)) {
                        EXPECT_EQ(modeOf(cachePath), 0600u);
                        const auto cache = decodeStorageMeasurementCache(contents(cachePath));
                        // With an earlier cache the record for the first folder must survive every
                        // kill, with either its old or its new size. A first save has no such
                        // record to keep.
                        EXPECT_TRUE(firstSave || cache.contains(one.path));
                        // Sizes are checked after a full run alone, since a killed one may have
                        // saved neither item or just one.
                        if (outcome.completed()) {
                            EXPECT_EQ(cache.at(one.path).bytes, 4);
                            EXPECT_EQ(cache.at(two.path).bytes, 2);
                        }
                    } else {
                        // With an earlier cache the file may never be missing, not even for a
                        // moment between two calls.
                        EXPECT_TRUE(firstSave && !outcome.completed());
                    }
                    // The next run removes what the killed one left.
                    ComponentStorageScanner next(cachePath, 1'000'000);
                    // Nothing is measured here; an empty list of items is enough to trigger the
                    // cleanup.
                    next.collect({}, 0, 0);
                    // A first save killed early enough may not have created the folder yet.
                    if (std::filesystem::exists(data)) {
                        const auto left = entriesUnder(data);
                        EXPECT_TRUE(left.empty() ||
                                    left == std::set<std::string>{"storage-measurements.json"});
                    }
                },
        });
        // Guards against a test that passes because hardly any call was interrupted and the check
        // barely ran.
        EXPECT_GT(kills, 10);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
