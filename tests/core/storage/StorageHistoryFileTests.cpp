/*
 * Checks how a storage history is written to disk and read back: modes, a missing file, a file
 * that does not decode, one of a later version, a FIFO, and a save killed partway. The load tests
 * put the file in a fresh FixtureTree, load it with a fixed time and look at both the result and
 * what is left on disk. The crash test runs save on the FileSystem that killAfterEveryCall hands
 * it, then decodes the bytes and loads them as a next run would.
 */
#include "core/storage/StorageHistoryFile.h"

#include "support/CrashHarness.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// 2026-12-01 00:00 UTC, fixed so that the name of a file set aside can be compared whole.
constexpr Date now(817776000);

// The snapshot identifier is random, so two calls give unequal histories even for the same bytes;
// a test must keep the object it saved to compare with. historyOf(7) holds a folder point of 7
// bytes and a volume point with 14 free of 28.
StorageHistory historyOf(std::int64_t bytes) {
    StorageHistory history;
    history.add({.date = now,
                 .snapshot = Uuid::random(),
                 .folders = {{"/home/a/Downloads", bytes}},
                 .volumes = {{"UUID-1", "Home", bytes * 2, bytes * 4}}});
    return history;
}

TEST(StorageHistoryFile, SavesPrivatelyAndReadsBack) {
    FixtureTree fixture;
    StorageHistoryFile file(fixture.path("data/storage-history.json"));
    const auto missing = file.load(now);
    EXPECT_FALSE(missing.existed);
    EXPECT_EQ(missing.history, StorageHistory{});

    const StorageHistory history = historyOf(7);
    file.save(history);
    // Owner only, for the directory as well as the file: 0600 and 0700 give group and others
    // nothing.
    EXPECT_EQ(modeOf(file.path()), 0600u);
    EXPECT_EQ(modeOf(fixture.path("data")), 0700u);
    const auto loaded = file.load(now);
    EXPECT_TRUE(loaded.existed);
    EXPECT_EQ(loaded.history, history);
    EXPECT_FALSE(loaded.setAsideName);
}

TEST(StorageHistoryFile, SetsAFileThatDoesNotDecodeAsideAndStartsAnew) {
    // The fourth text names version 2 but breaks off, so it counts as unreadable: a later version
    // number does not protect a truncated file. Version 0 is refused although its JSON is well
    // formed.
    for (const char* text : {"", "{", R"({"version":0,"captures":[],"folders":[],"volumes":[]})",
                             R"({"version":2,"captures":[)", "[1,2,3]"}) {
        SCOPED_TRACE(text);
        FixtureTree fixture;
        fixture.file("storage-history.json", text);
        StorageHistoryFile file(fixture.path("storage-history.json"));
        const auto loaded = file.load(now);
        EXPECT_TRUE(loaded.existed);
        EXPECT_EQ(loaded.history, StorageHistory{});
        ASSERT_TRUE(loaded.setAsideName);
        EXPECT_EQ(*loaded.setAsideName, "storage-history.unreadable-20261201T000000Z.json");
        EXPECT_EQ(contents(fixture.path(*loaded.setAsideName)), text);
        EXPECT_FALSE(std::filesystem::exists(file.path()));
    }
}

// After a downgrade: the later version's history, years of points the journal may no longer
// hold, stays as it is for that version, and no new one is started.
TEST(StorageHistoryFile, AFileOfALaterVersionIsLeftInPlace) {
    // The second text has other keys and its version comes last, so the version must be found
    // whatever stands before it.
    for (const char* text : {R"({"version":2,"captures":[],"folders":[],"volumes":[]})",
                             R"({"series":{"daily":[1,2]},"version":3})"}) {
        SCOPED_TRACE(text);
        FixtureTree fixture;
        const std::string path = fixture.file("storage-history.json", text);
        StorageHistoryFile file(path);
        EXPECT_THROW(file.load(now), StorageHistoryFile::LaterVersionError);
        EXPECT_EQ(contents(path), text);
        // A single entry means that nothing was set aside and no temporary file was left beside
        // the original.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.root()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// Opening a FIFO for reading normally blocks until a writer comes, so a load that opened it
// plainly would hang here. Failing to read is also kept apart from failing to decode: nothing is
// moved aside.
TEST(StorageHistoryFile, AFifoInItsPlaceIsAReadFailureAndStays) {
    FixtureTree fixture;
    const std::string path = fixture.fifo("storage-history.json");
    StorageHistoryFile file(path);
    EXPECT_THROW(file.load(now), FileError);
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

TEST(StorageHistoryCrash, KilledSavesLeaveTheLastCompleteVersionAndNoLeftoverAfterTheNextRun) {
    FixtureTree fixture;
    const std::string data = fixture.path("data");
    const std::string path = data + "/storage-history.json";
    const StorageHistory old = historyOf(1);
    const StorageHistory next = historyOf(2);

    for (const bool firstSave : {false, true}) {
        SCOPED_TRACE(firstSave ? "first save" : "later save");
        const int kills = killAfterEveryCall({
            .prepare =
                [&] {
                    // Each run starts without the directory or with a complete old version in it.
                    // That version is saved without the harness's file system, so only the calls
                    // that save next are interrupted.
                    std::filesystem::remove_all(data);
                    if (!firstSave) {
                        StorageHistoryFile(path).save(old);
                    }
                },
            .write = [&](FileSystem& fs) { StorageHistoryFile(path, fs).save(next); },
            .check =
                [&](const CrashOutcome& outcome) {
                    SCOPED_TRACE(outcome.description());
                    if (std::filesystem::exists(path)) {
                        EXPECT_EQ(modeOf(path), 0600u);
                        // Decoded directly and before load runs, because load would set a
                        // half-written file aside and so hide it.
                        const StorageHistory read = decodeStorageHistory(contents(path));
                        if (outcome.completed()) {
                            EXPECT_EQ(read, next);
                        } else {
                            // The kill may come after next is already in place, so either version
                            // passes; a first save has no old one to fall back on.
                            EXPECT_TRUE(read == next || (!firstSave && read == old));
                        }
                    } else {
                        EXPECT_TRUE(firstSave && !outcome.completed());
                    }
                    // The next run removes what the killed one left.
                    const auto loaded = StorageHistoryFile(path).load(now);
                    EXPECT_FALSE(loaded.setAsideName);
                    // A first save killed early may not have made the directory yet.
                    if (std::filesystem::exists(data)) {
                        const auto left = entriesUnder(data);
                        EXPECT_TRUE(left.empty() ||
                                    left == std::set<std::string>{"storage-history.json"});
                    }
                },
        });
        // Without several kills the checks above would prove little, so a run that ends too early
        // fails.
        EXPECT_GT(kills, 3);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
