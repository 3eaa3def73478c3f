/*
 * Checks the title and subtitle that an Event shows, which come from its first change, from a
 * record of another history attached to it, or from the stored texts. The tests build events with
 * eventWith(), most of them as rows of a table, and compare displayTitle() or displaySubtitle()
 * with the exact English wording. That wording is why the fixture derives from EnglishLocale. The
 * stored texts are plain markers: when one of them comes back, nothing was derived from the
 * changes.
 */
#include "core/journal/Event.h"

#include "ChangeDetectionFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using fixtures::agent;
using fixtures::app;
using fixtures::folder;

class EventTitlesTest : public fixtures::EnglishLocale {};

// The subtitle is the same for every event, so a test that gets "Stored subtitle" back knows that
// no other text replaced it. The title can be chosen because a background addition reads its owner
// from it.
Event eventWith(std::vector<Change> changes, std::string title = "Stored title") {
    Event event;
    event.title = std::move(title);
    event.subtitle = "Stored subtitle";
    event.changes = std::move(changes);
    return event;
}

// Works on its own copy, so one base measurement can serve several rows. A count of nullopt means
// that nothing was counted, which the Trash titles treat differently from a count of 0.
FolderSize withItems(FolderSize size, std::optional<std::int64_t> itemCount) {
    size.itemCount = itemCount;
    return size;
}

TEST_F(EventTitlesTest, TheFirstChangeDecidesTheTitle) {
    const Application tool = app("Tool");
    // Name and version both differ from the earlier application, so the row for an update shows
    // which of the two sides supplies the name.
    Application renamed = app("Tool", "2.0");
    renamed.name = "Tool Pro";
    const BackgroundItem item = agent("com.example.agent");
    const ObservedMetadata formula =
        ObservedMetadata::make(ObservedMetadata::Kind::package, "/c/wget", "wget", "1.0");
    const OperatingSystemObservation os{"6.1.0", std::nullopt};
    const OperatingSystemObservation newerOs{"6.8.0", std::nullopt};

    struct TitleCase {
        const char* situation;
        Event event;
        std::string expected;
    };
    // Only the first change is consulted. An added metadata source has no title of its own, and
    // the search does not move on to the installation behind it: the stored title stays. For free
    // space only a real fall, such as 10 to 9, reads as less space; 9 to 9 falls in with the rise.
    const std::vector<TitleCase> cases = {
        {"no changes", eventWith({}), "Stored title"},
        {"extra source, even with an installation after it",
         eventWith(
             {Change::metadataChanged(std::nullopt, formula), Change::applicationInstalled(tool)}),
         "Stored title"},
        {"operating system", eventWith({Change::operatingSystemChanged(os, newerOs)}),
         "Linux Changed"},
        {"installed, later changes ignored",
         eventWith({Change::applicationInstalled(tool), Change::backgroundRemoved(item)}),
         "Tool Installed"},
        {"removed", eventWith({Change::applicationRemoved(tool)}), "Tool Removed"},
        {"updated takes the later name", eventWith({Change::applicationUpdated(tool, renamed)}),
         "Tool Pro Updated"},
        {"background removed", eventWith({Change::backgroundRemoved(item)}),
         "Background Item Removed"},
        {"background changed", eventWith({Change::backgroundChanged(item, item)}),
         "Background Item Changed"},
        {"free space fell", eventWith({Change::freeDiskSpaceChanged(10, 9)}),
         "Less Space Available"},
        {"free space rose", eventWith({Change::freeDiskSpaceChanged(9, 10)}), "Space Freed Up"},
        {"free space equal", eventWith({Change::freeDiskSpaceChanged(9, 9)}), "Space Freed Up"},
        {"Trash emptied", eventWith({Change::trashBecameEmpty("/home/me/.Trash", 3)}),
         "Trash Is Now Empty"},
    };
    for (const TitleCase& c : cases) {
        // Names the row in a failure message, since all rows fail on the same line.
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(c.event.displayTitle(), c.expected);
    }
}

// The stored title is input here: the part before the final phrase names the owner and is kept,
// while the phrase itself is written anew in title case. The phrase is recognised in any mix of
// cases.
TEST_F(EventTitlesTest, BackgroundAdditionKeepsTheOwnerAndCapitalisesThePhrase) {
    const BackgroundItem item = agent("com.example.agent");
    struct SuffixCase {
        std::string stored;
        std::string expected;
    };
    // "Sync Agent" alone lacks the phrase, so nothing marks it as an owner and the bare phrase is
    // shown. In ": new background item" the owner is empty, yet the separator is still kept.
    const std::vector<SuffixCase> cases = {
        {"Sync Agent: new background item", "Sync Agent: New Background Item"},
        {"Sync Agent: NEW BACKGROUND ITEM", "Sync Agent: New Background Item"},
        {"Sync Agent", "New Background Item"},
        {"New background item", "New Background Item"},
        {": new background item", ": New Background Item"},
        // The owner's name keeps its own letters, combining marks and emoji included.
        {"Cafe\xCC\x81 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB: New Background ITEM",
         "Cafe\xCC\x81 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB: New Background Item"},
        // A KELVIN SIGN lower-cases to "k": the phrase is cut by characters, not bytes.
        {"Sync: NEW BAC\xE2\x84\xAAGROUND ITEM", "Sync: New Background Item"},
    };
    for (const SuffixCase& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(eventWith({Change::backgroundAdded(item)}, c.stored).displayTitle(), c.expected);
    }
}

TEST_F(EventTitlesTest, FolderTitles) {
    // The child "a" holds the whole total, so a later measurement that lists "a" with another size
    // has both a moved child and a changed total.
    const FolderSize downloads =
        folder("/home/me/Downloads", 3'000'000'000, {{"a", 3'000'000'000}});
    const FolderSize trash = folder("/home/me/.Trash", 500);

    struct FolderCase {
        const char* situation;
        FolderSize before;
        FolderSize after;
        std::string expected;
    };
    // A moved child gives "Contents Changed" only while the total moves by less than
    // 1,000,000,000: 3,999,999,999 - 3,000,000,000 = 999,999,999 qualifies, and one byte more
    // reads as growth. "Trash Is Now Empty" needs both item counts, here 12 and then 0. With
    // either count absent the byte totals decide, and equal totals read as shrunk.
    const std::vector<FolderCase> cases = {
        {"grew", downloads, folder("/home/me/Downloads", 5'000'000'000), "Downloads Grew in Size"},
        {"shrank", downloads, folder("/home/me/Downloads", 1'000'000'000),
         "Downloads Shrank in Size"},
        {"equal totals read as shrank", downloads, downloads, "Downloads Shrank in Size"},
        {"child moved, total within 999,999,999", downloads,
         folder("/home/me/Downloads", 3'999'999'999, {{"a", 3'999'999'999}}),
         "Downloads Contents Changed"},
        {"child moved, total at 1,000,000,000", downloads,
         folder("/home/me/Downloads", 4'000'000'000, {{"a", 4'000'000'000}}),
         "Downloads Grew in Size"},
        {"Trash emptied", withItems(trash, 12), withItems(folder("/home/me/.Trash", 0), 0),
         "Trash Is Now Empty"},
        {"Trash without an earlier count grew", withItems(trash, std::nullopt),
         withItems(folder("/home/me/.Trash", 900), 0), "Trash Grew in Size"},
        {"Trash without a later count shrank", withItems(trash, 12),
         withItems(folder("/home/me/.Trash", 0), std::nullopt), "Trash Shrank in Size"},
        {"Trash of equal size", trash, trash, "Trash Shrank in Size"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(eventWith({Change::folderSizeChanged(c.before, c.after)}).displayTitle(),
                  c.expected);
    }
}

// The order of precedence for the title is system activity, then installation record, then first
// change.
TEST_F(EventTitlesTest, RecordsOfOtherHistoriesTakeTheTitle) {
    const InstallationRecord installation{"Safari", "17.1", Date(10), "Apple", Date(20)};
    const SystemActivity sleep = SystemActivity::make(fixtures::uuid(fixtures::fromID), Date(5),
                                                      SystemActivity::Kind::sleepRequested);

    Event both = eventWith({Change::applicationInstalled(app("Tool"))});
    // Both records are set on an event that also has a change, so all three sources compete and
    // only the activity may win.
    both.installationRecord = installation;
    both.systemActivity = sleep;
    EXPECT_EQ(both.displayTitle(), sleep.title());

    Event installed = eventWith({Change::freeDiskSpaceChanged(10'000'000'000, 4'000'000'000)});
    installed.installationRecord = installation;
    // The record replaces the title alone. The subtitle is still worked out from the free space:
    // 10 GB - 4 GB gives the decrease of 6 GB, and the later value is what remains.
    EXPECT_EQ(installed.displayTitle(), "Safari Installation Recorded");
    // The subtitle still follows the first change.
    EXPECT_EQ(installed.displaySubtitle(), "6 GB decrease in free space · 4 GB remaining");

    Event activityOnly = eventWith({});
    activityOnly.systemActivity = sleep;
    // With no change to describe, an activity does not supply a subtitle either, so the stored one
    // is shown.
    EXPECT_EQ(activityOnly.displaySubtitle(), "Stored subtitle");
}

TEST_F(EventTitlesTest, FreeSpaceSubtitle) {
    Event fell = eventWith({Change::freeDiskSpaceChanged(126'000'000'000, 120'000'000'000)});
    VolumeContext data;
    data.name = "Data";
    fell.volumeContext = data;
    // The volume's name leads the line when the event has a volume context. The amount is the
    // difference without its sign, 126 GB - 120 GB = 6 GB, and the word "decrease" carries the
    // direction.
    EXPECT_EQ(fell.displaySubtitle(), "Data · 6 GB decrease in free space · 120 GB remaining");

    const Event equal = eventWith({Change::freeDiskSpaceChanged(5, 5)});
    // No difference counts as an increase, matching the title "Space Freed Up". A zero amount is
    // worded "Zero KB", while 5 bytes are given in bytes.
    EXPECT_EQ(equal.displaySubtitle(), "Zero KB increase in free space · 5 bytes remaining");

    const Event notFirst =
        eventWith({Change::trashBecameEmpty("/t/.Trash", 1), Change::freeDiskSpaceChanged(5, 5)});
    // The free space change stands second here, so it has no influence on the subtitle.
    EXPECT_EQ(notFirst.displaySubtitle(), "Stored subtitle");

    // Corrupt stored counts saturate instead of overflowing.
    const Event extreme = eventWith({Change::freeDiskSpaceChanged(
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min())});
    // The true difference between these two values is nearly twice what 64 signed bits can hold.
    // It is held at the limit, about 9.22 * 10^18 bytes, and so prints the same figure as the
    // remaining amount.
    EXPECT_EQ(extreme.displaySubtitle(), "9.22 EB decrease in free space · -9.22 EB remaining");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
