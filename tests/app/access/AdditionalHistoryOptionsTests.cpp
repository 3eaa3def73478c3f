/*
 * Checks how the optional history sources are read from preferences, changed and written back.
 * Each test seeds an in-memory preference store, builds the options over it, and compares what the
 * options report with what the store holds. The store counts writes per key, and a test's own
 * seeding counts as one. File choices come from scripted panels, so no real dialog opens.
 */
#include "app/access/AdditionalHistoryOptions.h"

#include "support/MemoryPreferences.h"
#include "support/ScriptedFilePanels.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Keys = AdditionalHistoryOptions;

// Building the options and reading them must not store defaults, or an untouched setting would
// look like a chosen one.
TEST(AdditionalHistoryOptions, StartOffAndWriteNothing) {
    MemoryPreferences preferences;
    AdditionalHistoryOptions options(preferences);
    EXPECT_FALSE(options.homebrew());
    EXPECT_FALSE(options.diagnostics());
    EXPECT_TRUE(options.files().empty());
    EXPECT_TRUE(preferences.values().empty());
}

TEST(AdditionalHistoryOptions, ReadStoredValuesAsTheyAre) {
    MemoryPreferences preferences;
    preferences.setBool(Keys::homebrewKey, true);
    // Text under a switch's key reads as off; it is not converted to a boolean.
    preferences.set(Keys::diagnosticsKey, {std::string("yes")});
    // Unsorted and with a duplicate, to show that loading neither sorts nor merges.
    preferences.setTextList(Keys::filesKey, {"/z", "/a", "/z"});
    AdditionalHistoryOptions options(preferences);
    EXPECT_TRUE(options.homebrew());
    EXPECT_FALSE(options.diagnostics());
    EXPECT_EQ(options.files(), (std::vector<std::string>{"/z", "/a", "/z"}));

    MemoryPreferences mixed;
    // One entry that is not text voids the whole list; "/a" is not salvaged.
    mixed.set(Keys::filesKey, {PreferenceValue::List{{std::string("/a")}, {true}}});
    EXPECT_TRUE(AdditionalHistoryOptions(mixed).files().empty());
}

TEST(AdditionalHistoryOptions, SwitchesWriteOnEveryAssignmentAndSignalOnlyOnChange) {
    MemoryPreferences preferences;
    AdditionalHistoryOptions options(preferences);
    QSignalSpy changed(&options, &AdditionalHistoryOptions::homebrewChanged);

    // Three assignments give three writes, but only off to on and on to off are changes, hence two
    // signals.
    options.setHomebrew(true);
    options.setHomebrew(true);
    options.setHomebrew(false);

    EXPECT_EQ(preferences.writes(Keys::homebrewKey), 3);
    EXPECT_EQ(preferences.boolValue(Keys::homebrewKey), false);
    EXPECT_EQ(changed.count(), 2);
}

TEST(AdditionalHistoryOptions, ChosenFilesAreMergedAndTheWholeListSorted) {
    MemoryPreferences preferences;
    preferences.setTextList(Keys::filesKey, {"/etc/zsh", "/etc/hosts", "/etc/hosts"});
    AdditionalHistoryOptions options(preferences);
    ScriptedFilePanels panels;
    // Three stored and four chosen paths make seven entries; "/etc/hosts" occurs three times,
    // leaving five. The order is by bytes, so "/etc/Zeta" comes before "/etc/b".
    panels.answer({"/etc/b", "/etc/Zeta", "/etc/hosts", "/etc/A"});

    QCoro::waitFor(options.addFiles(panels));

    const std::vector<std::string> expected{"/etc/A", "/etc/Zeta", "/etc/b", "/etc/hosts",
                                            "/etc/zsh"};
    EXPECT_EQ(options.files(), expected);
    EXPECT_EQ(preferences.textList(Keys::filesKey), expected);
    const OpenPanelRequest& request = panels.requests.at(0);
    EXPECT_EQ(request.choose, OpenPanelRequest::Choose::files);
    EXPECT_TRUE(request.allowsMultiple);
    EXPECT_TRUE(request.showsHidden);
    EXPECT_EQ(request.prompt, "Track Changes");
    EXPECT_EQ(request.message, "Choose configuration files. Kestrune reads files under 1 MB to "
                               "store a fingerprint; contents are never saved.");
}

TEST(AdditionalHistoryOptions, ACancelledPanelChangesNothing) {
    MemoryPreferences preferences;
    preferences.setTextList(Keys::filesKey, {"/b", "/a"});
    AdditionalHistoryOptions options(preferences);
    ScriptedFilePanels panels;
    // No answer is scripted, which stands for a cancelled panel. The list keeps its unsorted
    // order, and the single write is the seeding above.
    QCoro::waitFor(options.addFiles(panels));
    EXPECT_EQ(options.files(), (std::vector<std::string>{"/b", "/a"}));
    EXPECT_EQ(preferences.writes(Keys::filesKey), 1);
}

TEST(AdditionalHistoryOptions, RemovingDropsEveryEqualEntryAndAlwaysWrites) {
    MemoryPreferences preferences;
    // "/a" appears twice so that removing only the first match would fail, and "/B" beside "/b"
    // must both survive.
    preferences.setTextList(Keys::filesKey, {"/a", "/B", "/a", "/b"});
    AdditionalHistoryOptions options(preferences);

    options.remove("/a");
    EXPECT_EQ(options.files(), (std::vector<std::string>{"/B", "/b"}));
    options.remove("/missing");
    EXPECT_EQ(options.files(), (std::vector<std::string>{"/B", "/b"}));
    // One write from the seeding and one from each removal, including that of a path not in the
    // list.
    EXPECT_EQ(preferences.writes(Keys::filesKey), 3);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
