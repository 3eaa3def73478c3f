/*
 * Checks how a MemoryRecord turns itself into a journal Event through event(). A helper builds a
 * record with a fixed id, title and times; each test then fills in the fields its case needs,
 * converts the record and compares the result with expected literals. Covered are the category,
 * symbol and subtitle of each kind, the subtitle rules for folders, foreground time and clipboard
 * sources, and the copy of the record that the event carries. The tests share no mutable state, so
 * they can run in any order.
 */
#include "core/journal/Event.h"
#include "core/memory/MemoryRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;

// The timestamp has a half second and lies 99.5 seconds before observedAt, so an event that
// rounded the time or took the wrong date of the two would fail. Optional fields other than path
// stay unset until a test fills them.
MemoryRecord record(Kind kind, std::optional<std::string> path = std::nullopt) {
    MemoryRecord r;
    r.id = "0F6A2D7C-93B1-4B57-9E0D-6A1C5A3F2B10";
    r.kind = kind;
    r.timestamp = Date(700000000.5);
    r.title = "Report.pdf";
    r.path = std::move(path);
    r.observedAt = Date(700000100);
    return r;
}

TEST(MemoryRecordEventTests, EachKindGivesItsCategorySymbolAndSubtitle) {
    struct Case {
        Kind kind;
        EventCategory category;
        const char* symbol;
        const char* subtitle;
    };
    // All kinds get the same path and appID, yet only the file kinds show the folder. Usage
    // without a duration reads as zero time, and a clipboard record with neither content type nor
    // appName falls back to its appID.
    const Case cases[] = {
        {Kind::fileOpened, EventCategory::files, "doc", "Last used · /Users/a/Documents"},
        {Kind::fileModified, EventCategory::files, "pencil", "Modified · /Users/a/Documents"},
        {Kind::fileCreated, EventCategory::files, "doc.badge.plus", "Created · /Users/a/Documents"},
        {Kind::downloaded, EventCategory::downloads, "arrow.down.to.line",
         "Downloaded · /Users/a/Documents"},
        {Kind::appLaunched, EventCategory::applications, "play", "Launched"},
        {Kind::appClosed, EventCategory::applications, "stop", "Closed"},
        {Kind::appUsage, EventCategory::applications, "clock", "0m 0s in foreground"},
        {Kind::clipboard, EventCategory::clipboard, "clipboard", "com.example.app"},
    };
    for (const Case& c : cases) {
        MemoryRecord source = record(c.kind, "/Users/a/Documents/Report.pdf");
        source.appID = "com.example.app";
        const Event event = source.event();
        // Names the kind in the message of any expectation that fails in this pass.
        SCOPED_TRACE(toRaw(c.kind));
        EXPECT_EQ(event.category, c.category);
        EXPECT_EQ(event.symbol, c.symbol);
        EXPECT_EQ(event.subtitle, c.subtitle);
        EXPECT_EQ(event.id, "memory-0F6A2D7C-93B1-4B57-9E0D-6A1C5A3F2B10");
        EXPECT_EQ(event.title, "Report.pdf");
        EXPECT_EQ(event.timestamp, Date(700000000.5));
        EXPECT_EQ(event.intervalStart, event.timestamp);
        EXPECT_EQ(event.importance, Importance::routine);
        EXPECT_TRUE(event.changes.empty());
        EXPECT_EQ(event.path, "/Users/a/Documents/Report.pdf");
        EXPECT_EQ(event.appID, "com.example.app");
        // One expectation covers eight fields that a record's event must leave unset, so a failure
        // does not tell which of them was filled.
        EXPECT_FALSE(event.identifier || event.applicationSizeBefore ||
                     event.applicationSizeAfter || event.removedApplicationSize ||
                     event.volumeContext || event.installationRecord || event.systemActivity ||
                     event.observationGap);
        EXPECT_EQ(event.memory, source);
    }
}

TEST(MemoryRecordEventTests, FileSubtitleNamesTheEnclosingFolder) {
    struct Case {
        Kind kind;
        std::optional<std::string> path;
        const char* subtitle;
    };
    // A file at the root keeps "/" as its folder, and a trailing slash does not count as a level:
    // "/Users/a/Folder/" gives "/Users/a". Without a path the separator goes too, but a bare file
    // name keeps it with nothing behind it.
    const Case cases[] = {
        {Kind::fileModified, "/Report.pdf", "Modified · /"},
        {Kind::downloaded, std::nullopt, "Downloaded"},
        {Kind::fileOpened, "/Users/a/Folder/", "Last used · /Users/a"},
        {Kind::fileCreated, "Report.pdf", "Created · "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record(c.kind, c.path).event().subtitle, c.subtitle);
    }
}

TEST(MemoryRecordEventTests, ForegroundTimeIsWholeMinutesAndSeconds) {
    struct Case {
        std::optional<double> duration;
        const char* subtitle;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Fractions are cut, not rounded, and minutes never roll over into hours: 3725 is 62 * 60 + 5.
    // The two huge inputs are held at 9223372036854775807 seconds, which is 153722867280912930
    // minutes and 7 seconds.
    const Case cases[] = {
        {3725, "62m 5s in foreground"},
        {125.7, "2m 5s in foreground"},
        {std::nullopt, "0m 0s in foreground"},
        {59.9, "0m 59s in foreground"},
        {60, "1m 0s in foreground"},
        // Values no recorder makes: read as nothing, or held at the integer limit.
        {-30, "0m 0s in foreground"},
        {std::nan(""), "0m 0s in foreground"},
        {infinity, "153722867280912930m 7s in foreground"},
        {1e300, "153722867280912930m 7s in foreground"},
    };
    for (const Case& c : cases) {
        MemoryRecord usage = record(Kind::appUsage);
        usage.duration = c.duration;
        EXPECT_EQ(usage.event().subtitle, c.subtitle) << c.duration.value_or(-1);
    }
}

TEST(MemoryRecordEventTests, ClipboardSubtitleJoinsContentTypeAndApplication) {
    struct Case {
        std::optional<std::string> contentType;
        std::optional<std::string> appName;
        const char* subtitle;
    };
    // The helper sets no appID, so a missing appName has nothing to fall back on and the fixed
    // wording appears.
    const Case cases[] = {
        {"Text", "Safari", "Text · Safari"},
        {std::nullopt, "Safari", "Safari"},
        // Nothing named the source.
        {"Image", std::nullopt, "Image · Unknown application"},
        {std::nullopt, std::nullopt, "Unknown application"},
        {"", "Safari", " · Safari"},
    };
    for (const Case& c : cases) {
        MemoryRecord item = record(Kind::clipboard);
        item.contentType = c.contentType;
        item.appName = c.appName;
        EXPECT_EQ(item.event().subtitle, c.subtitle);
    }
}

TEST(MemoryRecordEventTests, EmbeddedRecordDropsOnlyThePayload) {
    MemoryRecord item = record(Kind::clipboard);
    item.text = "secret text";
    item.payload = Bytes{0x89, 0x50, 0x4E, 0x47};
    item.payloadStored = true;
    item.textStored = false;
    item.pasteboardType = "public.png";
    item.pinned = true;
    const Event event = item.event();
    // Stops the test here if the record is absent, because the lines below dereference it.
    ASSERT_TRUE(event.memory.has_value());
    EXPECT_FALSE(event.memory->payload.has_value());
    MemoryRecord expected = item;
    expected.payload.reset();
    EXPECT_EQ(*event.memory, expected);
    // The closing quote in the search text matters: it matches a key named payload but not
    // payloadStored, which stays in the record.
    EXPECT_EQ(encodeJson(event).find("payload\""), std::string::npos);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
