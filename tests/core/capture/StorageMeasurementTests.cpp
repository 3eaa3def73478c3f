/*
 * Checks the stored form of storage measurements and the values derived from them. Two helpers
 * build an item and a record whose observed and measured items agree, and the tests change single
 * fields from there. The JSON tests fix which keys are written and which input is refused. The
 * others cover when a measurement still counts for the observed item, how a report adds up its
 * records, how a record becomes a FolderSize and how items are built.
 */
#include "core/capture/StorageMeasurement.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

// The default date equals the one in the Application used further down, so both ways of building
// the item can be compared directly.
StorageMeasurementItem bundleItem(std::optional<Date> modified = Date(10)) {
    return StorageMeasurementItem{
        "/Applications/Editor.app", "Editor", "com.example.Editor", "2.0", "200", modified};
}

// Builds a record that matches its observed metadata: both items are equal, a size is present and
// there is no issue. Tests break one of these conditions at a time.
StorageMeasurementRecord measured(std::int64_t bytes) {
    StorageMeasurementRecord record;
    record.item = bundleItem();
    record.measuredItem = bundleItem();
    record.bytes = bytes;
    record.measuredAt = Date(20);
    return record;
}

TEST(StorageMeasurement, MinimalRecordWritesOnlyItemAndAttempts) {
    StorageMeasurementRecord record;
    record.item = bundleItem(std::nullopt);
    // Absent optional values leave no key behind, not even a null, while attempts is written
    // although it is 0.
    EXPECT_EQ(encodeJson(record),
              R"({"item":{"path":"/Applications/Editor.app","name":"Editor",)"
              R"("identifier":"com.example.Editor","version":"2.0","build":"200"},"attempts":0})");
    expectRoundTrip(record);
}

TEST(StorageMeasurement, FullRecordRoundTrips) {
    StorageMeasurementRecord record = measured(5);
    record.breakdown = std::map<std::string, std::int64_t>{{"Contents", 5}};
    record.breakdownComplete = true;
    record.allocatedBytes = 8192;
    record.lastAttemptDuration = 0.25;
    record.visitedEntries = 3;
    record.attemptedAt = Date(21);
    record.attempts = 1;
    record.issue = "Some entries could not be read.";
    // The second record leaves most optional fields unset and has a size of 0, which must come
    // back as a size and not as absent.
    expectRoundTrip(StorageMeasurementReport{{record, measured(0)}, Date(30)});
}

TEST(StorageMeasurement, DecodingIsStrict) {
    const Members item = {{"path", R"("/x")"},
                          {"name", R"("x")"},
                          {"identifier", R"("directory:/x")"},
                          {"version", R"("")"},
                          {"build", R"("")"}};
    // The smallest record that decodes. Every case below differs from it in one place, so the
    // expected error can have no other cause.
    const Members record = {{"item", object(item)}, {"attempts", "0"}};
    // A case with nullopt must decode. Unknown keys are accepted, so strictness concerns missing
    // keys and wrong values; a fractional byte count is corrupted data, not a type mismatch.
    expectDecodeCases<StorageMeasurementRecord>({
        {"item and attempts", object(record), std::nullopt},
        {"unknown key", with(record, "legacy", "1"), std::nullopt},
        {"attempts missing", without(record, "attempts"), keyNotFound},
        {"item missing", without(record, "item"), keyNotFound},
        {"item without build", with(record, "item", without(item, "build")), keyNotFound},
        {"date as a text", with(record, "measuredAt", R"("2024-01-01")"), typeMismatch},
        {"breakdown with a fraction", with(record, "breakdown", R"({"a":0.5})"), dataCorrupted},
    });
    // A single record without its item makes the whole report fail; it is not skipped.
    expectDecodeCases<StorageMeasurementReport>({
        {"observedAt missing", R"({"records":[]})", keyNotFound},
        {"one bad record", R"({"records":[{"attempts":0}],"observedAt":1})", keyNotFound},
    });
}

TEST(StorageMeasurement, MatchesObservedMetadata) {
    struct Case {
        const char* situation;
        std::function<void(StorageMeasurementRecord&)> edit;
        bool matches;
    };
    // Path and name are not compared, so moving or renaming keeps a measurement valid. Identifier,
    // version, build and date must all agree, where two absent dates agree but one absent date
    // does not.
    const Case cases[] = {
        {"same metadata", [](auto&) {}, true},
        {"moved and renamed",
         [](auto& r) {
             r.item.edit().path = "/elsewhere/Editor.app";
             r.item.edit().name = "Renamed";
         },
         true},
        {"both dates absent",
         [](auto& r) {
             r.item.edit().modified.reset();
             r.measuredItem->edit().modified.reset();
         },
         true},
        {"one date absent", [](auto& r) { r.item.edit().modified.reset(); }, false},
        {"other date", [](auto& r) { r.item.edit().modified = Date(11); }, false},
        {"other identifier", [](auto& r) { r.item.edit().identifier = "x"; }, false},
        {"other version", [](auto& r) { r.item.edit().version = "3"; }, false},
        {"other build", [](auto& r) { r.item.edit().build = "3"; }, false},
        {"an issue", [](auto& r) { r.issue = "x"; }, false},
        {"no size", [](auto& r) { r.bytes.reset(); }, false},
        {"no measured item", [](auto& r) { r.measuredItem.reset(); }, false},
    };
    for (const Case& c : cases) {
        // Each case edits its own record, so no change carries over.
        StorageMeasurementRecord record = measured(5);
        c.edit(record);
        EXPECT_EQ(record.matchesObservedMetadata(), c.matches) << c.situation;
    }
}

TEST(StorageMeasurement, ReportCounts) {
    EXPECT_EQ(StorageMeasurementReport{}.matchingCount(), 0);
    EXPECT_EQ(StorageMeasurementReport{}.measuredCount(), 0);
    EXPECT_EQ(StorageMeasurementReport{}.knownBytes(), 0);

    StorageMeasurementRecord withIssue = measured(7);
    withIssue.issue = "x";
    StorageMeasurementRecord unmeasured;
    unmeasured.item = bundleItem();
    // The issue keeps the second record from matching, but its size still counts: matching are 0
    // and 3, measured are 0, 7 and 3, and the known bytes are 0 + 7 + 3 = 10.
    const StorageMeasurementReport report{{measured(0), withIssue, unmeasured, measured(3)},
                                          Date()};
    EXPECT_EQ(report.matchingCount(), 2);
    EXPECT_EQ(report.measuredCount(), 3);
    EXPECT_EQ(report.knownBytes(), 10);

    // Two sizes at the top of the range must stay there; a plain sum would overflow, which is
    // undefined for signed integers.
    const auto huge = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ((StorageMeasurementReport{{measured(huge), measured(huge)}, Date()}.knownBytes()),
              huge);
}

TEST(StorageMeasurement, RecordAsFolderSize) {
    EXPECT_FALSE(StorageMeasurementRecord{}.folderSize());

    // A measured size of 0 still gives a FolderSize; a record without any size gives none.
    StorageMeasurementRecord record = measured(0);
    record.allocatedBytes = 4096;
    const auto empty = record.folderSize();
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, FolderSize::make("/Applications/Editor.app", "Editor", 0, {}, Date(20), false,
                                       std::nullopt, 4096));

    // An unset breakdownComplete keeps the breakdown just as true does. An explicit false alone
    // drops it, so a partial breakdown is not shown as a full one.
    record.breakdown = std::map<std::string, std::int64_t>{{"a", 1}};
    EXPECT_EQ(record.folderSize()->breakdown, record.breakdown);
    record.breakdownComplete = true;
    EXPECT_EQ(record.folderSize()->breakdown, record.breakdown);
    record.breakdownComplete = false;
    EXPECT_TRUE(record.folderSize()->breakdown.empty());
}

TEST(StorageMeasurement, ItemConstructors) {
    const Application app{"com.example.Editor",       "Editor", "2.0", "200",
                          "/Applications/Editor.app", Date(10)};
    EXPECT_EQ(StorageMeasurementItem::application(app), bundleItem());

    // All three spellings give one path and one identifier, so they denote the same item. The name
    // comes from the path as given, which is why the second case is called "..". Version and build
    // stay empty for a folder.
    const std::pair<const char*, StorageMeasurementItem> cases[] = {
        {"/home/a/./Projects",
         {"/home/a/Projects", "Projects", "directory:/home/a/Projects", "", "", Date(1)}},
        {"/home/a/Projects/x/..",
         {"/home/a/Projects", "..", "directory:/home/a/Projects", "", "", Date(1)}},
        {"/home/a/Projects/",
         {"/home/a/Projects", "Projects", "directory:/home/a/Projects", "", "", Date(1)}},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(StorageMeasurementItem::directory(path, Date(1)), expected) << path;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
