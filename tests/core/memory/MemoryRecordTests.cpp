/*
 * Pins down the stored form and identity of MemoryRecord and the way records are split into local
 * days. The first tests build records, encode them to JSON and decode them again, then check
 * equality, the hash that identifies file records, and the fixed texts of each kind. The day tests
 * feed Unix times around clock changes to startOfDay, groupedByDay and DayStarts, with the time
 * zone passed in explicitly so that results do not depend on the machine's own zone. Expected
 * values are literals, except where a reused DayStarts is compared with the free function.
 */
#include "core/memory/MemoryDayGroup.h"
#include "core/memory/MemoryRecord.h"

#include "core/platform/LocalDay.h"
#include "core/platform/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;

// Sets every field the JSON test expects, with values that differ from one another where the type
// allows it, so that two swapped keys would show up. A field added to the record should be added
// here too, or the round trip will not exercise it.
MemoryRecord fullRecord() {
    return MemoryRecord{.id = "A",
                        .kind = Kind::clipboard,
                        .timestamp = Date(100.5),
                        .title = "T",
                        .path = "/p",
                        .appName = "App",
                        .appID = "com.example.app",
                        .bytes = 42,
                        .sourceURL = "https://example.com/f",
                        .duration = 12.5,
                        .contentType = "Text",
                        .text = "hello",
                        .payload = Bytes{1, 2, 3},
                        .payloadStored = true,
                        .textStored = false,
                        .pasteboardType = "public.utf8-plain-text",
                        .pinned = true,
                        .lastOpened = Date(7),
                        .observedAt = Date(200)};
}

TEST(MemoryRecordTests, NewRecordHasFreshUuidClockTimeAndOnlyTheGivenFields) {
    // The clock reads 5000.25 while the event time passed in is 4000, which shows that observedAt
    // comes from the clock and timestamp from the caller.
    const ManualClock clock(Date(5000.25));
    const MemoryRecord record =
        MemoryRecord::make(Kind::appLaunched, Date(4000), "Notes", "/Applications/Notes.app",
                           "Notes", std::nullopt, clock);
    // Must be an ASSERT, since the next line dereferences the parsed value.
    ASSERT_TRUE(Uuid::parse(record.id).has_value());
    EXPECT_EQ(record.id, Uuid::parse(record.id)->text()); // upper-case 8-4-4-4-12
    EXPECT_EQ(record.observedAt, Date(5000.25));
    EXPECT_FALSE(record.pinned);
    // The missing appID leaves no key at all, not a null, while pinned is written even when false.
    EXPECT_EQ(encodeJson(record), "{\"id\":\"" + record.id +
                                      "\",\"kind\":\"appLaunched\",\"timestamp\":4000,"
                                      "\"title\":\"Notes\",\"path\":\"/Applications/Notes.app\","
                                      "\"appName\":\"Notes\",\"pinned\":false,"
                                      "\"observedAt\":5000.25}");
    // Identical arguments still give different ids, so an id from make cannot be used to recognise
    // the same event twice. File records have fileID for that.
    EXPECT_NE(MemoryRecord::make(Kind::clipboard, Date(0), "x").id,
              MemoryRecord::make(Kind::clipboard, Date(0), "x").id);
}

TEST(MemoryRecordTests, EveryFieldSurvivesARoundTripUnderItsOwnKey) {
    const MemoryRecord record = fullRecord();
    const std::string json = encodeJson(record);
    // The exact text fixes key names, key order and number style: 100.5 keeps its fraction, while
    // 200 is written without one. The payload is Base64, so the bytes 1, 2, 3 become "AQID".
    EXPECT_EQ(json, "{\"id\":\"A\",\"kind\":\"clipboard\",\"timestamp\":100.5,\"title\":\"T\","
                    "\"path\":\"/p\",\"appName\":\"App\",\"appID\":\"com.example.app\","
                    "\"bytes\":42,\"sourceURL\":\"https://example.com/f\",\"duration\":12.5,"
                    "\"contentType\":\"Text\",\"text\":\"hello\",\"payload\":\"AQID\","
                    "\"payloadStored\":true,\"textStored\":false,"
                    "\"pasteboardType\":\"public.utf8-plain-text\",\"pinned\":true,"
                    "\"lastOpened\":7,\"observedAt\":200}");
    EXPECT_EQ(decodeJson<MemoryRecord>(json), record);
}

TEST(MemoryRecordTests, NullOptionalsDecodeAbsentAndAreLeftOutAgain) {
    // A null optional counts as absent and the unknown key "extra" is ignored, so encoding again
    // yields a shorter text than the one read. The whole number 3725 is accepted for the
    // fractional duration field.
    const MemoryRecord record = decodeJson<MemoryRecord>(
        R"({"id":"u","kind":"appUsage","timestamp":1,"title":"Mail","path":null,"appName":null,
            "appID":null,"bytes":null,"sourceURL":null,"duration":3725,"contentType":null,
            "text":null,"payload":null,"payloadStored":null,"textStored":null,
            "pasteboardType":null,"pinned":false,"lastOpened":null,"observedAt":2,"extra":[1]})");
    EXPECT_EQ(record.kind, Kind::appUsage);
    EXPECT_EQ(record.duration, 3725.0);
    EXPECT_FALSE(record.path.has_value());
    EXPECT_EQ(encodeJson(record), R"({"id":"u","kind":"appUsage","timestamp":1,"title":"Mail",)"
                                  R"("duration":3725,"pinned":false,"observedAt":2})");
}

TEST(MemoryRecordTests, DecodingIsStrict) {
    struct Case {
        const char* situation;
        const char* json;
    };
    // Each text departs from a valid record in one place, so the throw can be traced to that
    // fault. Kind names are case-sensitive ("FileOpened" is refused), and wrong types are not
    // converted: neither "1" to a number nor 1 to a flag.
    const Case cases[] = {
        {"no pinned", R"({"id":"a","kind":"clipboard","timestamp":1,"title":"t","observedAt":2})"},
        {"no observedAt",
         R"({"id":"a","kind":"clipboard","timestamp":1,"title":"t","pinned":false})"},
        {"no id",
         R"({"kind":"clipboard","timestamp":1,"title":"t","pinned":false,"observedAt":2})"},
        {"null title",
         R"({"id":"a","kind":"clipboard","timestamp":1,"title":null,"pinned":false,"observedAt":2})"},
        {"unknown kind",
         R"({"id":"a","kind":"FileOpened","timestamp":1,"title":"t","pinned":false,"observedAt":2})"},
        {"pinned as text",
         R"({"id":"a","kind":"clipboard","timestamp":1,"title":"t","pinned":"no","observedAt":2})"},
        {"timestamp as text", R"({"id":"a","kind":"clipboard","timestamp":"1","title":"t",)"
                              R"("pinned":false,"observedAt":2})"},
        {"fractional bytes", R"({"id":"a","kind":"clipboard","timestamp":1,"title":"t",)"
                             R"("bytes":1.5,"pinned":false,"observedAt":2})"},
        {"payload not Base64", R"({"id":"a","kind":"clipboard","timestamp":1,"title":"t",)"
                               R"("payload":"!!","pinned":false,"observedAt":2})"},
        {"stored flag as number", R"({"id":"a","kind":"clipboard","timestamp":1,"title":"t",)"
                                  R"("textStored":1,"pinned":false,"observedAt":2})"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(decodeJson<MemoryRecord>(c.json), DecodingError) << c.situation;
    }
}

TEST(MemoryRecordTests, EqualityComparesEveryField) {
    const MemoryRecord base = fullRecord();
    EXPECT_EQ(base, fullRecord());
    // Each copy differs from the base in a single field and keeps the same id, so a comparison by
    // id alone would fail these checks.
    MemoryRecord observedLater = base;
    observedLater.observedAt = Date(201);
    EXPECT_NE(base, observedLater);
    MemoryRecord otherPayload = base;
    otherPayload.payload = Bytes{1, 2, 4};
    EXPECT_NE(base, otherPayload);
    MemoryRecord unpinned = base;
    unpinned.pinned = false;
    EXPECT_NE(base, unpinned);
}

TEST(MemoryRecordTests, FileIdentityHashesKindPathAndSecondsSince1970) {
    struct Case {
        Kind kind;
        const char* path;
        double unixSeconds;
        // sha256 of the expected text, computed apart with sha256sum.
        const char* hashedText;
        const char* digest;
    };
    // The hashed text is kind, path and seconds joined by "|", and the digest is lower-case hex.
    // Equal inputs thus give the same id each time, and a change to kind, path or time gives
    // another. The seconds always carry a decimal part and no exponent: 1e9 is written
    // 1000000000.0, a time before 1970 keeps its minus sign, and 1712320496.25 keeps its quarter
    // second. Changing that number format would change the ids of file records.
    const Case cases[] = {
        {Kind::fileOpened, "/Users/a/Report.pdf", 0, "fileOpened|/Users/a/Report.pdf|0.0",
         "cca4d5ec54a9afda510f819eedebd97db1fb08b090c1b919eac94eef79852f5f"},
        {Kind::fileOpened, "/Users/a/Report.pdf", 86400, "fileOpened|/Users/a/Report.pdf|86400.0",
         "104329881ec8c6394ae42292045f9239ae20e47b2dd4a3727705894284174993"},
        {Kind::fileModified, "/Users/a/Report.pdf", 0, "fileModified|/Users/a/Report.pdf|0.0",
         "498473dee5bfb0eb6b17db2c9f91aae982935b02711d7fa5907a917042e8a606"},
        {Kind::fileOpened, "/Users/a/Other.pdf", 0, "fileOpened|/Users/a/Other.pdf|0.0",
         "294fa31341b7782e50c66bc8e28db96604e896516c58ccf3c414e73265e88a8d"},
        {Kind::downloaded, "/Users/a/Downloads/x.zip", -86400,
         "downloaded|/Users/a/Downloads/x.zip|-86400.0",
         "58b9e1caa738d6f5cccb93cfc1539dba54f8c1788a78d2b55f07373eeb371a60"},
        {Kind::fileCreated, "/tmp/f", 1e9, "fileCreated|/tmp/f|1000000000.0",
         "076f60820b42d95855c287974ffc1e3803ea789e258fa5d6b292a0c89de1edba"},
        {Kind::fileCreated, "/tmp/f", 1712320496.25, "fileCreated|/tmp/f|1712320496.25",
         "7ba94f9a7ce2d59b1a5bb697015c63080f874183a0ef6ded060eb44e3a1305ad"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryRecord::fileID(c.kind, c.path, Date::fromUnix(c.unixSeconds)), c.digest)
            << c.hashedText;
    }
    // "86400" without the fraction would hash to something else.
    EXPECT_NE(MemoryRecord::fileID(Kind::fileOpened, "/Users/a/Report.pdf", Date::fromUnix(86400)),
              "2d94cb4c4cf110e680f6f9e092b1954db53ee228ea911d998c524413bc8789c0");
}

TEST(MemoryRecordTests, KindsKnowTheirActivityAndWhetherTheyAreFiles) {
    struct Case {
        Kind kind;
        bool isFile;
        const char* activity;
    };
    const Case cases[] = {
        {Kind::fileOpened, true, "Last used"},  {Kind::fileModified, true, "Modified"},
        {Kind::fileCreated, true, "Created"},   {Kind::downloaded, true, "Downloaded"},
        {Kind::appLaunched, false, "Launched"}, {Kind::appClosed, false, "Closed"},
        {Kind::appUsage, false, "Foreground"},  {Kind::clipboard, false, "Copied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryRecord::isFile(c.kind), c.isFile) << toRaw(c.kind);
        EXPECT_EQ(MemoryRecord::activity(c.kind), c.activity);
        // Only the kind is set, so the explanation has to work without a path, title or
        // application.
        MemoryRecord record;
        record.kind = c.kind;
        EXPECT_FALSE(record.explanation().empty());
    }
    MemoryRecord created;
    created.kind = Kind::fileCreated;
    EXPECT_EQ(created.explanation(),
              "Metadata from the desktop's recent-files list and the download folder, not a "
              "complete filesystem audit. Listed files only; times may precede Kestrune's "
              "observation.");
    // A download is seen in the download folder, not in the recent-files list.
    MemoryRecord download;
    download.kind = Kind::downloaded;
    // Compares just the opening words, leaving the rest of the sentence free to change.
    EXPECT_TRUE(download.explanation().starts_with("Download metadata read from the download "
                                                   "folder;"));
}

// Supplies time zones and minimal records to the day tests; its helpers are static and hold no
// state between them.
class MemoryDayGroupingTests : public ::testing::Test {
protected:
    // createTimeZone hands ownership to the caller, hence the unique_ptr. For an id it does not
    // know, ICU returns a GMT-like unknown zone and not null, so a misspelt id would appear as
    // wrong day starts, not as a crash.
    static std::unique_ptr<icu::TimeZone> zone(const char* id) {
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(id));
    }
    static MemoryRecord at(const char* id, double unixSeconds) {
        MemoryRecord record;
        record.id = id;
        record.timestamp = Date::fromUnix(unixSeconds);
        return record;
    }
};

TEST_F(MemoryDayGroupingTests, LocalMidnightSeparatesDaysAndGivenOrderIsKept) {
    const auto berlin = zone("Europe/Berlin");
    // 2024-03-10 23:59, 2024-03-11 00:01 and 2024-03-10 08:00 in Berlin (UTC+1).
    const std::vector<MemoryRecord> records = {at("late", 1710111540), at("next", 1710111660),
                                               at("morning", 1710054000)};
    const auto groups = groupedByDay(records, *berlin);
    ASSERT_EQ(groups.size(), 2u);
    // The later day comes first even though its record was second in the input. Within March 10,
    // "late" stays ahead of "morning" as given, so sorting a group by ascending time would break
    // the check below.
    EXPECT_EQ(groups[0].day, Date::fromUnix(1710111600));
    EXPECT_EQ(groups[0].records, std::vector<MemoryRecord>{records[1]});
    EXPECT_EQ(groups[1].day, Date::fromUnix(1710025200));
    EXPECT_EQ(groups[1].records, (std::vector<MemoryRecord>{records[0], records[2]}));
    EXPECT_TRUE(groupedByDay({}, *berlin).empty());
}

TEST_F(MemoryDayGroupingTests, DayWhoseMidnightIsSkippedStartsAfterTheGap) {
    // In São Paulo clocks jumped from 2018-11-04 00:00 to 01:00: that day began at 01:00 −02.
    const auto saoPaulo = zone("America/Sao_Paulo");
    // 1541332800 is 10:00 −02 on that day. Subtracting ten hours of clock time would land at 02:00
    // UTC, still on November 3; the day really began nine hours earlier, at 1541300400. Asking
    // again with that start must return it unchanged.
    EXPECT_EQ(startOfDay(Date::fromUnix(1541332800), *saoPaulo), Date::fromUnix(1541300400));
    EXPECT_EQ(startOfDay(Date::fromUnix(1541300400), *saoPaulo), Date::fromUnix(1541300400));
    // 23:59 −03 the evening before still belongs to 2018-11-03.
    EXPECT_EQ(startOfDay(Date::fromUnix(1541300340), *saoPaulo), Date::fromUnix(1541214000));
}

TEST_F(MemoryDayGroupingTests, DayWhoseMidnightRepeatsStartsAtTheFirstMidnight) {
    // In Havana clocks went back from 2023-11-05 01:00 to 00:00: that day began at 00:00 −04,
    // and its first half hour comes before the second midnight.
    const auto havana = zone("America/Havana");
    // The second midnight is an hour later, at 1699160400. The first query, 1699158600, is 00:30
    // −04 and lies before it, while the other is 11:00 −05. Taking the second midnight as the
    // start would place the 00:30 record ahead of its own day and split the group.
    const Date firstMidnight = Date::fromUnix(1699156800);
    EXPECT_EQ(startOfDay(Date::fromUnix(1699158600), *havana), firstMidnight);
    EXPECT_EQ(startOfDay(Date::fromUnix(1699200000), *havana), firstMidnight);
    const auto groups = groupedByDay(
        {at("before the change", 1699158600), at("late morning", 1699200000)}, *havana);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].day, firstMidnight);
}

TEST_F(MemoryDayGroupingTests, OneDayStartsAskedInTurnAgreesWithAFreshOneAtEveryStep) {
    // A reused one remembers the day it found last: walking through the clock changes above,
    // forwards and back, each answer is the one a fresh calculation gives.
    const std::pair<const char*, double> changes[] = {{"America/Sao_Paulo", 1541300400},
                                                      {"America/Havana", 1699156800},
                                                      {"Europe/Berlin", 1679792400}};
    for (const auto& [id, around] : changes) {
        const auto local = zone(id);
        // The sign sets the direction: a positive step starts 143920 seconds (almost 40 hours)
        // before the middle and a negative one starts as far after it. Both visit 161 times and
        // cross more than one day boundary, so a remembered day has to be dropped correctly in
        // either direction.
        for (const double step : {1799.0, -1799.0}) {
            // Created once per walk, outside the inner loop; building it for each time would leave
            // nothing remembered to test.
            DayStarts days(*local);
            // The values are whole numbers that a double holds exactly, so the walk hits the
            // middle and both end points without drift. Here the name at hides the fixture's
            // helper.
            for (double at = around - step * 80; std::abs(at - around) <= 1799.0 * 80; at += step) {
                const Date date = Date::fromUnix(at);
                EXPECT_EQ(days.startOfDay(date), startOfDay(date, *local)) << id << " " << at;
            }
        }
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
