/*
 * Checks how preference values become JSON and back, and how a store keeps them in one file. The
 * codec tests work on strings alone, while the fixture tests give a store a path inside a fixture
 * tree and run load and save on it. A load also decides what a later save may do: after one that
 * could neither read the file nor move it away, saving is refused until a load succeeds. Injected
 * file errors and simulated kills reach the paths that ordinary runs don't.
 */
#include "core/platform/PreferencesStore.h"

#include "core/platform/JsonReader.h"
#include "support/CrashHarness.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Shared by the round trip and the killed save. 0.1 has no exact binary form and é takes two
// bytes, so careless number or text handling shows up as inequality.
PreferenceValues everyKind() {
    return {
        {"bool", {true}},
        {"integer", {std::int64_t{-7}}},
        {"double", {0.1}},
        {"text", {std::string("caf\xC3\xA9")}},
        {"data", {bytesOf("[{}]")}},
        {"date", {Date(12.5)}},
        {"list", {PreferenceValue::List{{std::string("/a")}, {false}}}},
        {"dictionary", {PreferenceValue::Dictionary{{"nested", {std::int64_t{1}}}}}},
    };
}

TEST(PreferencesFile, EveryKindReadsBackAsItself) {
    const PreferenceValues values = everyKind();
    const std::string json = PreferencesFile::encode(values);
    // Pins the layout: each value is wrapped in an object whose one key names its kind, and "data"
    // follows "bool" although "integer" comes between them in the sample.
    EXPECT_EQ(json.substr(0, 30), "{\"bool\":{\"bool\":true},\"data\":{");
    EXPECT_EQ(PreferencesFile::decode(json), values);
}

TEST(PreferencesFile, RefusesAnythingButKnownKindsOfOneValue) {
    // The rows fail for different reasons, among them no kind, two kinds, an unknown kind, a
    // payload that doesn't fit its kind, and a list element without its own wrapper.
    const char* cases[] = {
        "[]",
        "{\"a\":true}",
        "{\"a\":{}}",
        "{\"a\":{\"bool\":true,\"text\":\"x\"}}",
        "{\"a\":{\"colour\":\"red\"}}",
        "{\"a\":{\"integer\":1.5}}",
        "{\"a\":{\"data\":\"%%\"}}",
        "{\"a\":{\"list\":[true]}}",
        "{\"a\":{\"bool\":true}",
    };
    for (const char* json : cases) {
        EXPECT_THROW(PreferencesFile::decode(json), DecodingError) << json;
    }
}

class PreferencesStoreTest : public ::testing::Test {
protected:
    std::string path() const { return tree.path("Kestrune/preferences.json"); }
    FixtureTree tree;
};

TEST_F(PreferencesStoreTest, AMissingFileGivesNoValuesAndNoIssue) {
    PreferencesStore store(path());
    const auto loaded = store.load();
    EXPECT_TRUE(loaded.values.empty());
    EXPECT_EQ(loaded.issue, std::nullopt);
}

TEST_F(PreferencesStoreTest, UnreadableFilesAreSetAsideUnderFreeNames) {
    // The name made from the clock's time is already taken, so the store has to move on to the
    // "-2" name and leave the older file alone.
    const std::string first = "Kestrune/preferences.unreadable-20261214T090005Z.json";
    tree.file(first, "first");
    tree.file("Kestrune/preferences.json", "second");
    ManualClock clock(*parseIso8601("2026-12-14T09:00:05Z"));
    PreferencesStore store(path(), clock);
    const auto loaded = store.load();
    EXPECT_TRUE(loaded.values.empty());
    const std::string second = tree.path("Kestrune/preferences.unreadable-20261214T090005Z-2.json");
    EXPECT_EQ(loaded.issue, "Your preferences couldn’t be read, so Kestrune started with default "
                            "settings. The unreadable file was kept as “" +
                                second + "”.");
    EXPECT_EQ(contents(tree.path(first)), "first");
    EXPECT_EQ(contents(second), "second");
    // Saving is allowed because the unreadable file has been moved, so nothing can be lost.
    EXPECT_NO_THROW(store.save({{"a", {true}}}));
}

TEST_F(PreferencesStoreTest, AFileThatCanBeNeitherReadNorSetAsideIsNeverOverwritten) {
    tree.file("Kestrune/preferences.json", "{broken");
    FaultyFiles files;
    // With the rename refused, the broken file stays in place and a save would destroy its only
    // copy.
    files.failCall("renameNoReplace", 1, EROFS);
    PreferencesStore store(path(), systemClock(), files);
    EXPECT_TRUE(store.load().issue);
    EXPECT_THROW(store.save({{"a", {true}}}), PreferencesStore::RefusedError);
    EXPECT_EQ(contents(path()), "{broken");

    files.failPath("open", "preferences.json", EACCES);
    // The contents are valid now, so the refusal comes from the failed open alone.
    tree.file("Kestrune/preferences.json", "{}");
    EXPECT_TRUE(store.load().issue);
    EXPECT_THROW(store.save({}), PreferencesStore::RefusedError);

    files.clearFaults();
    EXPECT_EQ(store.load().issue, std::nullopt);
    EXPECT_NO_THROW(store.save({{"a", {true}}}));
}

TEST_F(PreferencesStoreTest, AKilledSaveLeavesTheOldOrTheNewValuesAndTheNextLoadTidiesUp) {
    const PreferenceValues before{{"a", {std::int64_t{1}}}};
    const PreferenceValues after = everyKind();
    // Before a run, prepare puts the old values back in an empty folder; check then reads through
    // a new store, as a restarted program would.
    const int kills = killAfterEveryCall({
        .prepare =
            [&] {
                Files::removeTree(tree.path("Kestrune"));
                PreferencesStore(path()).save(before);
            },
        .write = [&](FileSystem& fs) { PreferencesStore(path(), systemClock(), fs).save(after); },
        .check =
            [&](const CrashOutcome& outcome) {
                SCOPED_TRACE(outcome.description());
                const auto loaded = PreferencesStore(path()).load();
                EXPECT_EQ(loaded.issue, std::nullopt);
                EXPECT_TRUE(loaded.values == after ||
                            (!outcome.completed() && loaded.values == before));
                // Checked after the load, since that is what removes leftovers of a killed save.
                EXPECT_EQ(entriesUnder(tree.path("Kestrune")),
                          std::set<std::string>{"preferences.json"});
            },
    });
    // Without this the test would pass even if no save had been interrupted.
    EXPECT_GT(kills, 3);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
