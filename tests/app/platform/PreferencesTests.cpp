/*
 * Checks the preference store in memory and on disk. Values are kept under a key together with
 * their kind, each real change emits changed, and FilePreferences writes the whole store as JSON
 * when flushed. The file tests flush first and then look at the file, its mode bits or a reopened
 * store, because setting a value does not wait for the disk. Damaged files and failed saves are
 * provoked with a fixed clock and a file layer that fails on request.
 */
#include "app/platform/FilePreferences.h"

#include "core/platform/Paths.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"
#include "support/MemoryPreferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(Preferences, AValueReadsOnlyAsItsOwnKind) {
    MemoryPreferences preferences;
    preferences.setBool("flag", true);
    preferences.set("count", {std::int64_t{1}});
    preferences.set("ratio", {0.5});
    preferences.set("name", {std::string("x")});
    preferences.setData("blob", bytesOf("ab"));
    preferences.set("when", {Date(10)});
    preferences.setTextList("paths", {"/a", "/b"});

    EXPECT_EQ(preferences.boolValue("flag"), true);
    EXPECT_EQ(preferences.integer("count"), 1);
    EXPECT_EQ(preferences.number("ratio"), 0.5);
    EXPECT_EQ(preferences.text("name"), "x");
    EXPECT_EQ(preferences.data("blob"), bytesOf("ab"));
    EXPECT_EQ(preferences.date("when"), Date(10));
    EXPECT_EQ(preferences.textList("paths"), (std::vector<std::string>{"/a", "/b"}));

    // Nothing is converted between kinds: the integer 1 reads neither as true nor as 1.0. A wrong
    // kind gives the same empty result as a missing key, so callers can't tell the two apart here.
    EXPECT_EQ(preferences.boolValue("count"), std::nullopt);
    EXPECT_EQ(preferences.integer("flag"), std::nullopt);
    EXPECT_EQ(preferences.number("count"), std::nullopt);
    EXPECT_EQ(preferences.data("name"), std::nullopt);
    EXPECT_EQ(preferences.text("blob"), std::nullopt);
    EXPECT_EQ(preferences.textList("name"), std::nullopt);
    EXPECT_EQ(preferences.boolValue("missing"), std::nullopt);
}

TEST(Preferences, SignalOncePerKeyAndOnlyOnRealChange) {
    MemoryPreferences preferences;
    QSignalSpy changed(&preferences, &Preferences::changed);

    preferences.setBool("a", true);
    preferences.setBool("a", true);
    preferences.setBool("b", false);
    preferences.remove("a");
    preferences.remove("a");

    // The first set of a, the first set of b and the first removal of a are signalled. Setting b
    // to false counts because the key is new; the repeated set and the repeated removal change
    // nothing.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed[0][0].value<std::string>(), "a");
    EXPECT_EQ(changed[1][0].value<std::string>(), "b");
    EXPECT_EQ(changed[2][0].value<std::string>(), "a");
    // writes() counts attempts, with or without effect: two sets and two removals make 4.
    EXPECT_EQ(preferences.writes("a"), 4);
}

class FilePreferencesTest : public ::testing::Test {
protected:
    std::string path() const { return tree.path("config/Kestrune/preferences.json"); }
    FixtureTree tree;
};

TEST_F(FilePreferencesTest, ChangesReachTheFileAndReadBack) {
    {
        // The inner scope destroys this store before the file is opened again, so the values below
        // can only come from the disk.
        FilePreferences preferences(path());
        EXPECT_EQ(preferences.loadIssue(), std::nullopt);
        preferences.setBool("folderSetupCompleted", true);
        preferences.setTextList("removedRecommendedPaths", {"/a"});
        QCoro::waitFor(preferences.flush());
        // Only the owner may read the file or enter its folder, which the store had to create
        // itself.
        EXPECT_EQ(modeOf(path()), 0600u);
        EXPECT_EQ(modeOf(tree.path("config/Kestrune")), 0700u);
    }
    FilePreferences reopened(path());
    EXPECT_EQ(reopened.boolValue("folderSetupCompleted"), true);
    EXPECT_EQ(reopened.textList("removedRecommendedPaths"), std::vector<std::string>{"/a"});
}

TEST_F(FilePreferencesTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsOnDefaults) {
    // The JSON breaks off in the middle of a value, so it can't be parsed.
    tree.file("config/Kestrune/preferences.json", "{\"a\":{\"bool\":");
    // The clock's time becomes part of the kept file's name: 09:00:05Z on 14 December 2026 gives
    // 20261214T090005Z.
    ManualClock clock(*parseIso8601("2026-12-14T09:00:05Z"));
    FilePreferences preferences(path(), clock);
    EXPECT_TRUE(preferences.values().empty());
    const std::string keptAs =
        tree.path("config/Kestrune/preferences.unreadable-20261214T090005Z.json");
    EXPECT_EQ(preferences.loadIssue(),
              "Your preferences couldn’t be read, so Kestrune started with default settings. The "
              "unreadable file was kept as “" +
                  keptAs + "”.");
    EXPECT_EQ(contents(keptAs), "{\"a\":{\"bool\":");

    preferences.setBool("a", true);
    QCoro::waitFor(preferences.flush());
    // The new file holds only what was set since the start, and saving it leaves the kept copy
    // untouched.
    EXPECT_EQ(contents(path()), "{\"a\":{\"bool\":true}}");
    EXPECT_EQ(contents(keptAs), "{\"a\":{\"bool\":");
}

TEST_F(FilePreferencesTest, AFailedSaveKeepsTheValuesAndTheNextChangeSavesThemAll) {
    FaultyFiles files;
    FilePreferences preferences(path(), systemClock(), files);
    // Only the first rename fails, as on a full disk; the save after it goes through.
    files.failCall("rename", 1, ENOSPC);
    preferences.setBool("a", true);
    QCoro::waitFor(preferences.flush());
    EXPECT_EQ(contents(path()), "");
    EXPECT_EQ(preferences.boolValue("a"), true);

    preferences.setBool("b", false);
    QCoro::waitFor(preferences.flush());
    // The second save writes the whole store and not just the last change, so a is not lost by the
    // earlier failure.
    EXPECT_EQ(contents(path()), "{\"a\":{\"bool\":true},\"b\":{\"bool\":false}}");
}

TEST(FilePreferencesPath, FollowsTheConfigurationHome) {
    Paths::ScopedHome home("/home/u");
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards saved only tells
    // whether the variable was set at all, so that an unset one is removed again and not left
    // empty.
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/conf", 1);
    EXPECT_EQ(FilePreferences::defaultPath(), "/conf/Kestrune/preferences.json");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative configuration home is ignored, and the path falls back to .config in the home
    // folder.
    EXPECT_EQ(FilePreferences::defaultPath(), "/home/u/.config/Kestrune/preferences.json");
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
