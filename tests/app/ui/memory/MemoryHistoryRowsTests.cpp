/*
 * Tests how stored memory records become what the file, download and clipboard lists show: sorted
 * and filtered rows, day groups, subtitles, footers, inspector fields and thumbnails. Most tests
 * build records aged back from a fixed testNow, pass them through one function and compare ids or
 * exact texts. The fixture pins the locale and holds the search index, which has to be updated
 * with the same records, in the same order, before rows are asked for. Rows point at their
 * records, so the records must outlive them. The last tests drive the image cache, first
 * synchronously and then through the event loop.
 */
#include "app/model/AppModelTesting.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/memory/ClipboardImages.h"
#include "app/ui/memory/FileHistorySort.h"
#include "app/ui/memory/MemoryHistoryRows.h"
#include "app/ui/memory/MemoryInspector.h"
#include "core/journal/ByteCountFormat.h"
#include "core/journal/EventSearchTexts.h"
#include "core/journal/StoredEvent.h"
#include "core/memory/ClipboardOffer.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/LocalDay.h"
#include "core/platform/Text.h"
#include "support/PngImages.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;
using D = WorkspaceDestination;

// In seconds, the unit that addingSeconds and the ages given to file and clip take.
constexpr double day = 86'400;

// The locale is set through static calls and so outlives a single test. It is pinned because sort
// order and formatted texts may depend on it, and put back afterwards so that later tests find
// what they had.
class MemoryRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Text::locale();
        Text::setLocale("en_US");
    }
    void TearDown() override { Text::setLocale(saved_); }

    // The rows of `records` for a query at testNow over the whole history.
    std::vector<MemoryRow> rowsOf(const std::vector<MemoryRecord>& records, D destination,
                                  std::string filter = "All", std::string search = "",
                                  std::string sort = "Latest activity",
                                  Date cutoff = Date::distantPast()) {
        // Must come before memoryRows: the index answers by position in the vector, so an index
        // filled from other records, or from the same ones in another order, would match searches
        // against the wrong texts.
        texts.update(records);
        return memoryRows(
            records, texts,
            {destination, std::move(filter), std::move(sort), std::move(search), cutoff, testNow});
    }

    // Reads through each row's record pointer, so the vector the rows were built from must still
    // exist. Where a test passes a temporary list to rowsOf, it therefore reads the result within
    // the same expression.
    static std::vector<std::string> ids(const std::vector<MemoryRow>& rows) {
        std::vector<std::string> result;
        for (const MemoryRow& row : rows) {
            result.push_back(row.record->id);
        }
        return result;
    }

    static std::vector<std::string> ids(const std::vector<MemoryRecord>& records) {
        std::vector<std::string> result;
        for (const MemoryRecord& record : records) {
            result.push_back(record.id);
        }
        return result;
    }

    MemoryRowsIndex texts; // the rows index under test
    // Passed to each function that splits or prints days, so that midnight does not depend on the
    // machine's own zone; UTC has no daylight saving that would make a day longer or shorter.
    std::unique_ptr<icu::TimeZone> utc{icu::TimeZone::createTimeZone("UTC")};

private:
    std::string saved_;
};

// The age counts back from testNow, so a larger number is an older record. The shared default
// title makes ties fall through to the id.
MemoryRecord file(std::string id, Kind kind, double ago, std::optional<std::string> path,
                  std::string title = "item") {
    return memoryRecord(std::move(id), kind, testNow.addingSeconds(-ago), std::move(path),
                        std::move(title));
}

// The type is what the Text, URL and similar chips compare. Title, text and pin are left for the
// test to set.
MemoryRecord clip(std::string id, double ago, std::optional<std::string> type = "Text") {
    MemoryRecord record = memoryRecord(std::move(id), Kind::clipboard, testNow.addingSeconds(-ago));
    record.contentType = std::move(type);
    return record;
}

TEST_F(MemoryRowsTest, SortsOrderByTheirKeyThenTitleThenId) {
    auto sized = [](std::string id, std::optional<std::int64_t> bytes, std::string title) {
        MemoryRecord record = file(std::move(id), Kind::fileModified, 0, "/p", std::move(title));
        record.bytes = bytes;
        return record;
    };
    MemoryRecord openedOld = file("opened", Kind::fileOpened, 10, "/a");
    openedOld.lastOpened = testNow.addingSeconds(-1000);
    MemoryRecord downloadedUsed = file("used", Kind::downloaded, 5, "/b");
    downloadedUsed.lastOpened = testNow.addingSeconds(-20);
    const MemoryRecord downloadedNever = file("never", Kind::downloaded, 1, "/c");

    // Each input is listed out of its expected order. With no size, "none" comes after "zero",
    // although its title b would put it before z. By recent use, "opened" counts as 10 seconds
    // ago, not its stored 1000, and so beats "used" at 20; "never" is last despite the newest
    // timestamp. By name, digits compare as numbers, so File 2 precedes File 10, and case does not
    // count, so apple precedes Banana.
    const struct {
        FileHistorySort sort;
        std::vector<MemoryRecord> records;
        std::vector<std::string> expected;
    } cases[] = {
        {FileHistorySort::largestFirst,
         {sized("none", std::nullopt, "b"), sized("zero", 0, "z"), sized("five", 5, "y")},
         {"five", "zero", "none"}},
        {FileHistorySort::largestFirst,
         {sized("2", std::nullopt, "b"), sized("3", std::nullopt, "a"),
          sized("1", std::nullopt, "a")},
         {"1", "3", "2"}},
        // An opening by its own time, whatever it says of earlier use; no use goes last.
        {FileHistorySort::recentlyUsed,
         {downloadedNever, downloadedUsed, openedOld},
         {"opened", "used", "never"}},
        {FileHistorySort::name,
         {file("10", Kind::fileOpened, 0, "/x", "File 10"),
          file("2", Kind::fileOpened, 0, "/y", "File 2"),
          file("B", Kind::fileOpened, 0, "/z", "Banana"),
          file("a", Kind::fileOpened, 0, "/w", "apple")},
         {"a", "B", "2", "10"}},
        {FileHistorySort::latestActivity,
         {file("late-b", Kind::fileOpened, 0, "/1", "b"),
          file("late-a", Kind::fileOpened, 0, "/2", "a"),
          file("early", Kind::fileOpened, 5, "/3", "a")},
         {"late-a", "late-b", "early"}},
    };
    for (const auto& c : cases) {
        // Sorting happens in place and the cases are const, so each one sorts a copy.
        std::vector<MemoryRecord> records = c.records;
        sortRecords(c.sort, records);
        EXPECT_EQ(ids(records), c.expected) << toRaw(c.sort);
    }
    // The raw lookup is exact about case and finds nothing for a lower-case name.
    // fileHistorySortOf turns that miss into the latest activity, so an unknown stored choice
    // still gives a usable sort.
    EXPECT_EQ(fromRaw<FileHistorySort>("latest activity"), std::nullopt);
    EXPECT_EQ(fileHistorySortOf("latest activity"), FileHistorySort::latestActivity);
    EXPECT_EQ(fileHistorySortOf("Largest first"), FileHistorySort::largestFirst);
}

// Pins each limit from both sides. Recent includes exactly 7 days (604,800 seconds), while
// Forgotten starts one second after 14 days (1,209,600), so a download aged 10 days passes
// neither. Large includes exactly 100,000,000 bytes, and an unknown size is not large. Installers
// go by the last extension in either case: Setup.DMG passes and tool.pkg.zip does not.
TEST_F(MemoryRowsTest, ChipBoundaries) {
    const auto aged = [](double seconds, std::optional<std::string> path = "/d/x",
                         std::optional<std::int64_t> bytes = std::nullopt) {
        MemoryRecord record = file("r", Kind::downloaded, seconds, std::move(path));
        record.bytes = bytes;
        return record;
    };
    const struct {
        MemoryRecord record;
        const char* filter;
        bool passes;
    } cases[] = {
        {aged(604'800), "Recent", true},
        {aged(604'801), "Recent", false},
        {aged(1'209'600), "Forgotten", false},
        {aged(1'209'601), "Forgotten", true},
        {aged(0, "/d/x", 100'000'000), "Large", true},
        {aged(0, "/d/x", 99'999'999), "Large", false},
        {aged(0, "/d/x"), "Large", false},
        {aged(0, "/d/Setup.DMG"), "Installers", true},
        {aged(0, "/d/tool.pkg"), "Installers", true},
        {aged(0, "/d/tool.pkg.zip"), "Installers", false},
        {aged(0, std::nullopt), "Installers", false},
        {aged(0, "/d/app.deb"), "Installers", true},
        {aged(0, "/d/app.rpm"), "Installers", true},
        {aged(0, "/d/Tool.AppImage"), "Installers", true},
        {aged(0, "/d/app.flatpakref"), "Installers", true},
        {aged(0), "No recorded use", true},
        {aged(0), "Downloaded", true},
        {aged(0), "Modified", false},
    };
    for (const auto& c : cases) {
        // The filter judges a single row and takes the last use from the row, so it is filled in
        // by hand here. Finding the latest use among other records of the same path is checked
        // through rowsOf in the tests further down.
        const MemoryRow row{&c.record, c.record.lastOpened};
        EXPECT_EQ(passesMemoryFilter(row, c.filter, D::downloads, testNow), c.passes)
            << c.filter << " " << c.record.path.value_or("(none)") << " "
            << testNow.secondsSince(c.record.timestamp);
    }
    // A type chip needs its own type, so a URL does not also count as Text. Pinned looks at the
    // flag and lets a clip of another type through.
    MemoryRecord url = clip("u", 0, "URL");
    EXPECT_FALSE(passesMemoryFilter({&url, std::nullopt}, "Text", D::clipboard, testNow));
    EXPECT_TRUE(passesMemoryFilter({&url, std::nullopt}, "URL", D::clipboard, testNow));
    url.pinned = true;
    EXPECT_TRUE(passesMemoryFilter({&url, std::nullopt}, "Pinned", D::clipboard, testNow));
}

// Whole vectors are compared, so the order of the chips is fixed along with their names. The same
// strings come back as the filter argument, which means that renaming a chip also has to reach the
// code that tests it.
TEST_F(MemoryRowsTest, ChipsPerDestination) {
    EXPECT_EQ(memoryFilters(D::clipboard),
              (std::vector<std::string>{"All", "Text", "URL", "Image", "File", "Rich Text", "Color",
                                        "Pinned"}));
    EXPECT_EQ(memoryFilters(D::downloads),
              (std::vector<std::string>{"All", "Recent", "Forgotten", "Large", "Installers",
                                        "No recorded use"}));
    EXPECT_EQ(memoryFilters(D::files),
              (std::vector<std::string>{"All", "Last used", "Modified", "Created", "Downloaded"}));
}

TEST_F(MemoryRowsTest, OneRowPerFileWithTheLatestUseOfItsPath) {
    MemoryRecord modified = file("mod", Kind::fileModified, 3600, "/d/Report.pdf");
    MemoryRecord opened = file("open", Kind::fileOpened, day + 3600, "/d/Report.pdf");
    MemoryRecord olderModified = file("mod-old", Kind::fileModified, 2 * day, "/d/Report.pdf");
    const std::vector<MemoryRecord> records{modified, opened, olderModified};

    // The three records are 1, 25 and 48 hours old and share a path. The newest one, "mod", stands
    // for the file, and its last use is borrowed from the opening at 25 hours.
    const std::vector<MemoryRow> rows = rowsOf(records, D::files);
    ASSERT_EQ(ids(rows), std::vector<std::string>{"mod"});
    EXPECT_EQ(rows[0].lastOpened, opened.timestamp);
    // A record that stores a later use wins over the opening.
    MemoryRecord reported = olderModified;
    // Set on the oldest of the three records, so the stored use has to be collected from the whole
    // path and not just from the record that becomes the row: 60 seconds ago beats 25 hours ago.
    reported.lastOpened = testNow.addingSeconds(-60);
    EXPECT_EQ(rowsOf({modified, opened, reported}, D::files)[0].lastOpened, reported.lastOpened);

    // The chip picks the newest record of its kind, even with a newer one of another kind.
    EXPECT_EQ(ids(rowsOf(records, D::files, "Modified")), std::vector<std::string>{"mod"});
    // The chip has to act before the records of a path are merged. Merged first, the file would be
    // represented by "mod", and "open" could not come out.
    EXPECT_EQ(ids(rowsOf(records, D::files, "Last used")), std::vector<std::string>{"open"});

    // Records without a path stay apart.
    EXPECT_EQ(ids(rowsOf({file("x", Kind::fileOpened, 1, std::nullopt),
                          file("y", Kind::fileOpened, 2, std::nullopt)},
                         D::files)),
              (std::vector<std::string>{"x", "y"}));
}

TEST_F(MemoryRowsTest, ADownloadOpenedOutsideTheWindowStillCountsAsUsed) {
    const std::vector<MemoryRecord> records{
        file("dl", Kind::downloaded, 20 * day, "/d/a.zip"),
        file("opened", Kind::fileOpened, 25 * day, "/d/a.zip"),
        file("never", Kind::downloaded, 20 * day, "/d/b.zip"),
    };
    // The window reaches back 21 days: both downloads at 20 days are inside it and the opening at
    // 25 days is outside. At 20 days both are old enough for Forgotten, yet "dl" is left out
    // because that opening still counts as a use. The cutoff therefore limits which rows appear,
    // not which uses are considered.
    const Date window = testNow.addingSeconds(-21 * day);
    EXPECT_EQ(ids(rowsOf(records, D::downloads, "Forgotten", "", "Latest activity", window)),
              std::vector<std::string>{"never"});
    EXPECT_EQ(ids(rowsOf(records, D::downloads, "No recorded use", "", "Latest activity", window)),
              std::vector<std::string>{"never"});
    // The opening gets no row of its own. The two downloads share a time and a title, so the id
    // puts "dl" first.
    EXPECT_EQ(ids(rowsOf(records, D::downloads, "All", "", "Latest activity", window)),
              (std::vector<std::string>{"dl", "never"}));
}

TEST_F(MemoryRowsTest, ClipboardRowsAreNeitherMergedNorShownBeforeTheWindow) {
    MemoryRecord first = clip("one", 10);
    first.text = "same text";
    first.title = "same text";
    MemoryRecord second = clip("two", 20);
    second.text = "same text";
    second.title = "same text";
    MemoryRecord pinnedOld = clip("pinned", 40 * day);
    pinnedOld.pinned = true;
    const std::vector<MemoryRecord> records{first, second, pinnedOld};
    // A pin does not lift a clip over the cutoff: at 40 days "pinned" is hidden by a 30-day window
    // even under its own chip. The calls below without a cutoff show it again.
    const Date window = testNow.addingSeconds(-30 * day);
    EXPECT_EQ(ids(rowsOf(records, D::clipboard, "All", "", "Latest activity", window)),
              (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(rowsOf(records, D::clipboard, "Pinned", "", "Latest activity", window).empty());
    // The sort chosen elsewhere orders the clips too; a sort that names nothing is the latest.
    EXPECT_EQ(ids(rowsOf(records, D::clipboard, "All", "", "Largest first")),
              (std::vector<std::string>{"pinned", "one", "two"}));
    EXPECT_EQ(ids(rowsOf(records, D::clipboard, "All", "", "nonsense")),
              (std::vector<std::string>{"one", "two", "pinned"}));
    EXPECT_TRUE(rowsOf({}, D::clipboard).empty());
}

TEST_F(MemoryRowsTest, KeptFoldedTextsMatchAsAFreshSearchDoes) {
    MemoryRecord report =
        file("r", Kind::fileOpened, 0, "/Users/a/ProjectsArchive/Report.pdf", "QUARTERLY Report");
    report.appName = "Viewer";
    MemoryRecord download = file("d", Kind::downloaded, 0, std::nullopt, "Straße");
    download.sourceURL = "https://example.org/file";
    MemoryRecord copied = clip("c", 0);
    copied.title = "note";
    copied.text = "a long copied text with a secret word";
    copied.appID = "org.example.bundle";
    std::vector<MemoryRecord> records{report, download, copied};
    // One update serves all the searches that follow, which is the point of keeping the folded
    // texts. The index takes a search that is already folded, while MemoryHistoryQuery takes it as
    // typed.
    texts.update(records);
    for (const std::string search :
         {"", " ", "quarterly", "archive", "report viewer", "Report Viewer", "STRASSE",
          "example.org", "secret", "org.example.bundle", "nothing", "t.pdf viewer"}) {
        for (std::size_t index = 0; index < records.size(); ++index) {
            // The loop asks for agreement between the two searches and leaves open which answer is
            // right, so a change to the search rules has to be made on both sides. An empty search
            // is settled before the index is asked, as callers are expected to do. The phrases
            // that run from one field into the next, such as "t.pdf viewer", also tie down how the
            // fields are joined.
            EXPECT_EQ(search.empty() || texts.matches(index, Text::caseless(search)),
                      MemoryHistoryQuery::matches(records[index], Date(0), search))
                << search << " in " << records[index].id;
        }
    }
    // The same id with a new text is folded again.
    records[1].sourceURL = "https://changed.example/file";
    texts.update(records);
    EXPECT_TRUE(texts.matches(1, Text::caseless("changed.example")));
    // The new text replaces the old one under the unchanged id; a stale entry would still find the
    // former address.
    EXPECT_FALSE(texts.matches(1, Text::caseless("example.org")));
    // Through the rows: a search is case-insensitive and spans fields.
    EXPECT_EQ(ids(rowsOf(records, D::files, "All", "quarterly report")),
              std::vector<std::string>{"r"});
}

// A new view takes over the texts the model folded for its memory events, but only where the
// event still holds the record's search text: the archive may be newer than the model's events.
TEST_F(MemoryRowsTest, AnIndexTakesTheModelsFoldedTextsOnlyForUnchangedRecords) {
    MemoryRecord kept = clip("kept", 0);
    kept.text = "the Straße text";
    MemoryRecord changed = clip("changed", 0);
    changed.text = "what the model saw";
    const std::vector<Event> events{kept.event(), changed.event()};
    const std::vector<StoredEvent> entries = storedEvents(events);
    // Folded before the record is altered below, so this snapshot holds "what the model saw".
    // Moving the change above it would leave nothing out of date to detect.
    const EventSearchTexts folded = EventSearchTexts::fold(entries);

    changed.text = "what the archive holds now";
    const MemoryRecord added = clip("added", 0);
    const std::vector<MemoryRecord> records{kept, changed, added};
    // The lookup needs both the id and the signature of the current search text. "changed" has a
    // known id but a different signature, and "added" has an unknown id, so both give null and
    // have to be folded from the record itself.
    const auto knownOf = [&](const MemoryRecord& record) {
        return folded.memoryTextOf(record.id, MemoryHistoryQuery::searchTextSignature(record));
    };
    EXPECT_EQ(knownOf(kept), folded.memoryText(0));
    EXPECT_EQ(knownOf(changed), nullptr);
    EXPECT_EQ(knownOf(added), nullptr);

    // Record 0 can take over the model's text, while records 1 and 2 must be folded here. The
    // failed search for "model saw" shows that the outdated text was not taken by id alone.
    texts.update(records, &folded);
    EXPECT_TRUE(texts.matches(0, Text::caseless("STRASSE")));
    EXPECT_TRUE(texts.matches(1, Text::caseless("archive holds")));
    EXPECT_FALSE(texts.matches(1, Text::caseless("model saw")));
    EXPECT_TRUE(texts.matches(2, Text::caseless(added.title)));
}

TEST_F(MemoryRowsTest, FileGroupsByDayOnlyUnderTheLatestActivity) {
    // 23:59 and 00:01 of consecutive days in UTC.
    const double sinceMidnight = testNow.secondsSince(startOfDay(testNow, *utc));
    // The names tell the time of day, not which came first. If testNow were 36,000 seconds past
    // midnight, "late" would be 36,060 seconds old, at 23:59 yesterday, and "early" 35,940 seconds
    // old, at 00:01 today. That makes "early" the newer record and the first row.
    MemoryRecord late = file("late", Kind::fileOpened, sinceMidnight + 60, "/a");
    MemoryRecord early = file("early", Kind::fileOpened, sinceMidnight - 60, "/b");
    const std::vector<MemoryRow> rows{{&early, std::nullopt}, {&late, std::nullopt}};
    const std::vector<MemoryRowGroup> groups = fileGroups(rows, "Latest activity", *utc);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_GT(groups[0].day, groups[1].day);
    EXPECT_EQ(groups[0].rows[0].record->id, "early");
    EXPECT_EQ(groups[1].rows[0].record->id, "late");
    EXPECT_TRUE(fileGroups({}, "Latest activity", *utc).empty());
    // These sorts do not run in order of day, so all rows share one group without a day. That
    // group exists even when there are no rows, whereas the latest activity gives no group at all
    // for an empty list.
    for (const char* sort : {"Recently used", "Name", "Largest first"}) {
        const auto single = fileGroups(rows, sort, *utc);
        ASSERT_EQ(single.size(), 1u) << sort;
        EXPECT_FALSE(single[0].day);
        EXPECT_EQ(single[0].rows.size(), 2u);
        EXPECT_EQ(fileGroups({}, sort, *utc).size(), 1u);
    }
    EXPECT_EQ(memoryDayLabel(testNow, testNow, *utc), "Today");
    // The label follows calendar days in the given zone and not spans of 24 hours: this record is
    // one minute older than midnight and already counts as yesterday.
    EXPECT_EQ(memoryDayLabel(late.timestamp, testNow, *utc), "Yesterday");
    EXPECT_EQ(memoryDayLabel(testNow.addingSeconds(-3 * day), testNow, *utc),
              Formats::abbreviatedDate(testNow.addingSeconds(-3 * day), *utc));
}

TEST_F(MemoryRowsTest, FileEventSubtitles) {
    MemoryRecord download = file("d", Kind::downloaded, 0, "/home/a/Downloads/x.zip");
    download.bytes = 2048;
    download.sourceURL = "not a url";
    const MemoryRow never{&download, std::nullopt};
    // The expected texts use the same formatters as the code under test, so these checks cover
    // which parts appear and in what order, not how sizes and dates are spelled.
    const std::string size = byteString(2048);
    const std::string date = Formats::abbreviatedDate(download.timestamp, *utc);
    // A source that is no web address adds nothing to the subtitle. The date is also missing here,
    // this being the sort whose rows fileGroups puts under a day; the other sorts append it, and
    // Recently used adds the last use as well.
    EXPECT_EQ(fileEvent(never, D::downloads, "Latest activity", *utc).subtitle,
              "Downloaded · " + size + " · No recorded use");
    EXPECT_EQ(fileEvent(never, D::downloads, "Recently used", *utc).subtitle,
              "Downloaded · " + size + " · No recorded use · " + date + " · Last used unknown");
    download.sourceURL = "https://files.example.com/x.zip";
    const Date used = testNow.addingSeconds(-60);
    // The use is given to the row alone and the record's own field is not set. Both the subtitle
    // and the resulting event must therefore take it from the row, where the uses of a path are
    // merged.
    const MemoryRow usedRow{&download, used};
    const Event shown = fileEvent(usedRow, D::downloads, "Recently used", *utc);
    EXPECT_EQ(shown.subtitle, "Downloaded · " + size + " · files.example.com · Used · " + date +
                                  " · Last used " + Formats::abbreviatedDateTime(used, *utc));
    // Every other field is the record's own event, with the merged use.
    EXPECT_EQ(shown.id, "memory-d");
    ASSERT_TRUE(shown.memory);
    EXPECT_EQ(shown.memory->lastOpened, used);

    const MemoryRecord report = file("r", Kind::fileModified, 0, "/Users/a/Documents/Report.pdf");
    // In Recent Files the folder of the path follows the kind, and a missing use is not mentioned.
    EXPECT_EQ(fileEvent({&report, std::nullopt}, D::files, "Latest activity", *utc).subtitle,
              "Modified · /Users/a/Documents");
    EXPECT_EQ(fileEvent({&report, std::nullopt}, D::files, "Name", *utc).subtitle,
              "Modified · /Users/a/Documents · " + date);
}

TEST_F(MemoryRowsTest, EmptyStatesAndFooters) {
    const std::string downloads =
        " Downloads lists files that arrive in the download folder with the web address they "
        "came from, which not every browser records. Other files there are listed under Recent "
        "Files. Scope and recording options are in Settings.";
    const std::string files = " Recent Files lists the files desktop applications record as "
                              "used and what arrives in the download folder. Scope and recording "
                              "options are in Settings.";
    // The detail is the status closed with a full stop, then the fixed text. A status that already
    // ends in a full stop or an ellipsis gets no second mark, and an empty one also drops the
    // space that would lead the text. The footer repeats the status unchanged, even when it is
    // empty.
    const struct {
        D destination;
        std::size_t rows;
        const char* status;
        std::string detail;
        std::string footer;
    } cases[] = {
        {D::downloads, 0, "Not observing", "Not observing." + downloads, "0 files · Not observing"},
        {D::downloads, 0, "The desktop’s recent-files list could not be read.",
         "The desktop’s recent-files list could not be read." + downloads,
         "0 files · The desktop’s recent-files list could not be read."},
        {D::downloads, 2, "Recent files across this computer · up to 2,000 matches per update",
         "Recent files across this computer · up to 2,000 matches per update." + downloads,
         "2 files · Recent files across this computer · up to 2,000 matches per update"},
        {D::files, 0, "Reading the recent-files list…", "Reading the recent-files list…" + files,
         "0 files · Reading the recent-files list…"},
        {D::files, 0, "No recent files recorded yet.", "No recent files recorded yet." + files,
         "0 files · No recent files recorded yet."},
        {D::files, 0, "", files.substr(1), "0 files · "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const MemoryListTexts texts = memoryListTexts(c.destination, c.rows, c.status, 7);
        EXPECT_EQ(texts.emptyTitle, "No matching recorded files");
        EXPECT_EQ(texts.emptyDetail, c.detail);
        EXPECT_EQ(texts.footer, c.footer);
        // The download texts send nobody to folder access, and name the list at most in the
        // status.
        EXPECT_EQ(texts.emptyDetail.find("folder access"), std::string::npos);
        // The search starts behind the status, because a status may name the list itself. Offset
        // and size both count bytes, so the curly apostrophe and the ellipsis do not shift the
        // starting point.
        EXPECT_EQ(texts.emptyDetail.find("recent-files list", std::string(c.status).size()),
                  std::string::npos);
    }
    // The clipboard footer ignores the status and shows the retention days from the last argument.
    // The count is printed plainly, 1234 without a separator, even under en_US.
    EXPECT_EQ(memoryListTexts(D::clipboard, 0, "ignored", 7).footer,
              "0 items · local only · 7-day retention, except pins · 200 items / 20 MB maximum");
    EXPECT_EQ(memoryListTexts(D::clipboard, 1234, "", 30).footer,
              "1234 items · local only · 30-day retention, except pins · 200 items / 20 MB "
              "maximum");
    EXPECT_EQ(memoryListTexts(D::clipboard, 0, "", 7).emptyTitle, "Your clipboard stays private");
}

// The empty clipboard list says why it is empty: the switch off, nothing copied since, or a
// desktop that gives no access to the clipboard whatever the switch says.
TEST_F(MemoryRowsTest, TheEmptyClipboardListSaysWhyNothingIsRecorded) {
    using D = WorkspaceDestination;
    const std::string rest = " Existing clipboard contents are not imported. Text, URLs, files, "
                             "rich text, and images up to 1 MB are supported.";
    const std::string noAccess =
        "This desktop gives background programs no access to the clipboard";
    // A reason for missing access outranks the switch, so both positions give the same text. The
    // last case already ends in a full stop and must not get another.
    const struct {
        const char* name;
        ClipboardListState clipboard;
        std::string detail;
    } cases[] = {
        {"switched off", {false, std::nullopt},
         "Enable Record Clipboard to remember new copies." + rest},
        {"switched on", {true, std::nullopt}, "New copies will appear here." + rest},
        {"no access, switched on", {true, noAccess}, noAccess + "." + rest},
        {"no access, switched off", {false, noAccess + "."}, noAccess + "." + rest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memoryListTexts(D::clipboard, 0, "", 7, c.clipboard).emptyDetail, c.detail);
    }
}

TEST_F(MemoryRowsTest, InspectorFieldsAndTexts) {
    MemoryRecord launch = memoryRecord("l", Kind::appLaunched, testNow, "/usr/bin/tool", "Tool");
    launch.appName = "Tool";
    std::vector<std::string> titles;
    for (const MemoryInspectorField& field : memoryInspectorFields(launch, *utc)) {
        titles.push_back(field.title);
    }
    // The list holds titles for what the record has, in a fixed order. The opening below has no
    // path and so no Path entry, and it lists no application either; a clipboard copy differs by
    // showing a placeholder for its unknown source.
    EXPECT_EQ(titles, (std::vector<std::string>{"Recorded time", "Path", "Application"}));

    MemoryRecord opened = file("f", Kind::fileOpened, 0, std::nullopt);
    opened.duration = 3600;
    titles.clear();
    for (const MemoryInspectorField& field : memoryInspectorFields(opened, *utc)) {
        titles.push_back(field.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Recorded time", "Observed by Kestrune",
                                                "Foreground time"}));

    // A copy nothing named the source of says so.
    MemoryRecord copied = memoryRecord("c", Kind::clipboard, testNow);
    const std::vector<MemoryInspectorField> copyFields = memoryInspectorFields(copied, *utc);
    const auto source = std::find_if(copyFields.begin(), copyFields.end(), [](const auto& field) {
        return field.title == "Application";
    });
    ASSERT_NE(source, copyFields.end());
    EXPECT_EQ(source->value, "Unknown application");

    // Seconds are cut, not rounded: 125.7 is 2 times 60 plus 5.7 and gives 5s. Minutes are not
    // carried into hours, so 3600 reads 60m. NaN needs its own answer, since converting it to an
    // integer is undefined in C++.
    EXPECT_EQ(foregroundTime(125.7), "2m 5s");
    EXPECT_EQ(foregroundTime(59), "0m 59s");
    EXPECT_EQ(foregroundTime(3600), "60m 0s");
    EXPECT_EQ(foregroundTime(std::nan("")), "Unknown");

    std::string text;
    for (int line = 1; line <= 31; ++line) {
        text += "line " + std::to_string(line) + "\n";
    }
    const std::string cut = previewText(text);
    EXPECT_NE(cut.find("line 30"), std::string::npos);
    EXPECT_EQ(cut.find("line 31"), std::string::npos);
    EXPECT_EQ(previewText("short"), "short");
}

// Copies by range and not as a C string, because image data contains zero bytes that would
// otherwise end it early.
Bytes bytes(const QByteArray& data) {
    return Bytes(data.begin(), data.end());
}

TEST_F(MemoryRowsTest, ClipboardImagesDecodeOnceAndRefuseDamagedOrHugePayloads) {
    MemoryRecord image = clip("img", 0, "Image");
    image.pasteboardType = "image/png";
    image.payload = bytes(pngOf({400, 200}));
    ClipboardImages images;
    const std::optional<QImage> thumbnail = images.image(image, {70, 50});
    ASSERT_TRUE(thumbnail);
    // The picture is fitted inside the box with its shape kept. The scale is the smaller of 70/400
    // = 0.175 and 50/200 = 0.25, and 200 times 0.175 gives a height of 35.
    EXPECT_EQ(thumbnail->size(), QSize(70, 35));
    EXPECT_TRUE(images.image(image, {70, 50}));
    EXPECT_EQ(images.decodes(), 1u);

    MemoryRecord lower = image;
    lower.id = "lower";
    // The content type is compared exactly, so lower case is refused. The record gets its own id
    // so that the thumbnail kept for "img" does not answer for it.
    lower.contentType = "image";
    EXPECT_FALSE(images.image(lower, {70, 50}));

    MemoryRecord damaged = image;
    damaged.id = "damaged";
    damaged.payload = bytes(pngOf({40, 40}).left(30));
    EXPECT_FALSE(images.image(damaged, {70, 50}));
    EXPECT_FALSE(images.image(damaged, {70, 50}));
    // One decode for "img" and one for "damaged", although the latter was asked for twice: a
    // failure is remembered like a success. The refused "lower" did not count, as it was turned
    // away before decoding.
    EXPECT_EQ(images.decodes(), 2u);

    // A few bytes that claim a canvas of ten billion pixels.
    MemoryRecord huge = image;
    huge.id = "huge";
    // At four bytes a pixel that canvas would take about 40 GB, so the size in the header has to
    // be enough to refuse it.
    huge.payload = bytes(pngClaiming({100000, 100000}));
    EXPECT_FALSE(images.image(huge, {70, 50}));

    MemoryRecord absent = image;
    absent.id = "absent";
    absent.payload.reset();
    EXPECT_FALSE(images.image(absent, {70, 50}));
}

// Bytes of another format never reach that format's reader, whatever the clip says it is.
TEST_F(MemoryRowsTest, ClipboardImagesAreReadOnlyAsTheTypeTheyWereRecordedUnder) {
    const QImage pixels = QImage::fromData(pngOf({40, 20}));
    const auto encoded = [&pixels](const char* format) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // A format that Qt could not write would leave an empty payload, and the refusal expected
        // below would then prove nothing.
        EXPECT_TRUE(pixels.save(&buffer, format)) << format;
        return data;
    };
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                           "<rect width=\"40\" height=\"20\" fill=\"red\"/></svg>";
    struct Case {
        const char* name;
        std::optional<std::string> declared;
        QByteArray payload;
        bool decodes;
    };
    // The declared type chooses the reader and the bytes have to agree with it. Real PNG data is
    // therefore refused when it is declared as TIFF, as text or as nothing, just as other formats
    // are refused when declared as PNG.
    const Case cases[] = {
        {"PNG as PNG", "image/png", pngOf({40, 20}), true},
        {"PNG under the older name", "public.png", pngOf({40, 20}), true},
        {"PPM as PNG", "image/png", encoded("PPM"), false},
        {"BMP as PNG", "image/png", encoded("BMP"), false},
        {"XPM as PNG", "image/png", encoded("XPM"), false},
        {"SVG as PNG", "image/png", svg, false},
        {"PNG as TIFF", "image/tiff", pngOf({40, 20}), false},
        {"PNG as text", std::string(ClipboardOffer::textType), pngOf({40, 20}), false},
        {"PNG of no type", std::nullopt, pngOf({40, 20}), false},
    };
    for (const Case& shown : cases) {
        MemoryRecord image = clip(shown.name, 0, "Image");
        image.pasteboardType = shown.declared;
        image.payload = bytes(shown.payload);
        // A fresh cache for each case, so no result kept from an earlier one can answer.
        ClipboardImages images;
        EXPECT_EQ(images.image(image, {70, 50}).has_value(), shown.decodes) << shown.name;
        // Read for what they look like, the bytes of another format make an image.
        EXPECT_TRUE(shown.payload.startsWith("\x89PNG") ||
                    !QImage::fromData(shown.payload).isNull())
            << shown.name;
    }
}

TEST_F(MemoryRowsTest, ClipboardImagesDecodeLaterOnceForEveryoneStillWaiting) {
    MemoryRecord image = clip("img", 0, "Image");
    image.pasteboardType = "image/png";
    image.payload = bytes(pngOf({400, 200}));
    MemoryRecord damaged = image;
    damaged.id = "damaged";
    damaged.payload = bytes(pngOf({40, 40}).left(30));
    ClipboardImages images;
    QObject first;
    std::vector<QSize> shown;
    // A failed decode is noted as a default QSize, whose width is -1, so failures can be counted
    // and sorted beside real sizes.
    const auto show = [&shown](const std::optional<QImage>& decoded) {
        shown.push_back(decoded ? decoded->size() : QSize());
    };
    images.imageLater(image, {70, 50}, 1, &first, show);
    {
        // A receiver gone before the image comes is not called.
        QObject gone;
        images.imageLater(image, {70, 50}, 1, &gone, show);
    }
    images.imageLater(damaged, {70, 50}, 1, &first, show);
    // Three requests make two decodes: the second request for the same image joins the one under
    // way. The count rises on request, while the results wait for the event loop, which has not
    // run yet, so nothing has been shown.
    EXPECT_EQ(images.decodes(), 2u);
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(waitUntil([&] { return images.pending() == 0; }));
    // The two decodes may finish in either order. Sorting by width puts the failure at -1 before
    // the thumbnail at 70, and the total of two entries shows that the destroyed receiver was not
    // called.
    std::sort(shown.begin(), shown.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(shown, (std::vector<QSize>{QSize(), QSize(70, 35)}));

    // Kept: at once, without decoding again, also for the synchronous reader.
    shown.clear();
    images.imageLater(image, {70, 50}, 1, &first, show);
    // Checked without waiting: a kept image is handed to the callback before imageLater returns,
    // so callers must be ready to be called from within their own request.
    EXPECT_EQ(shown, std::vector<QSize>{QSize(70, 35)});
    EXPECT_TRUE(images.image(image, {70, 50}));
    EXPECT_EQ(images.decodes(), 2u);

    MemoryRecord text = clip("text", 0);
    images.imageLater(text, {70, 50}, 1, &first, show);
    // A clip that is no image is also answered at once, with nothing. Had the callback not run,
    // the last entry would still be the 70 by 35 thumbnail.
    EXPECT_EQ(shown.back(), QSize());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
