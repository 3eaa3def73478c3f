/*
 * Exercises the storage history in memory: adding captures, thinning old points, decoding its
 * JSON, and numbering local days. A history keeps its captures in date order and the points of
 * each series refer to them by index, so a capture put in between changes the indexes in the
 * points after it. Thinning keeps everything from a given moment on and, before it, the last point
 * of each local day in each series. The thinning cases use a measurement's position as its size,
 * so the expected result reads as a list of positions.
 */
#include "core/platform/LocalDay.h"
#include "core/storage/StorageHistory.h"

#include "core/activity/DecodeCases.h"

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <memory>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Both in seconds, so that case times read as offsets from base: 2 * day + 8 * hour is 08:00 UTC
// on 3 December 2026.
constexpr double hour = 3600;
constexpr double day = 86400;
// 2026-12-01 00:00 UTC.
constexpr Date base(817776000);

// Time and day are given separately because the day is the local one recorded at the capture: a
// case can put two moments of one UTC day on different local days.
struct Taken {
    double at;
    // Small numbers chosen by the case, not the count from 2001 that localDayNumber gives.
    std::int32_t day;
};

// One folder measured at each moment, in the order given; its bytes are the moment's position.
StorageHistory measured(const std::vector<Taken>& moments) {
    StorageHistory history;
    // Counts in the order of adding, not by date: with a clock set back, position 1 can stand
    // before position 0 in the series.
    std::int64_t position = 0;
    for (const Taken& moment : moments) {
        // A fresh identifier each time, because add turns away a snapshot the history already
        // holds.
        history.add({.date = base.addingSeconds(moment.at),
                     .day = moment.day,
                     .snapshot = Uuid::random(),
                     .folders = {{"/home/a/Downloads", position++}}});
    }
    return history;
}

// Returns the positions in the series' own order, which is by date; a history without the folder
// gives an empty list.
std::vector<std::int64_t> keptPositions(const StorageHistory& history) {
    std::vector<std::int64_t> kept;
    if (const auto* series = history.folder("/home/a/Downloads")) {
        for (const auto& point : series->points) {
            kept.push_back(point.bytes);
        }
    }
    return kept;
}

TEST(StorageHistoryThinning, KeepsTheSpanOfTheSnapshotsWholeAndTheLastOfEachDayBeforeIt) {
    struct Case {
        const char* situation;
        std::vector<Taken> moments;
        double fullFrom;
        // The age of daily points is measured from here: one exactly keptSeconds old stays, one a
        // second older goes.
        double now;
        std::vector<std::int64_t> kept;
    };
    const double now = 40 * day;
    // In the first zone change, positions 0 to 3 carry days 2, 3, 3 and 10: 0 is the last of day
    // 2, 1 gives way to 2 on day 3, and 3 lies in the span, so {0, 2, 3} stay. Grouping by UTC
    // date would put the first three on one day and lose 0. With the clock set back, position 0 at
    // 22:00 outlasts position 1 at 21:00. At equal dates the one added later stands last and wins.
    const std::vector<Case> cases = {
        {"every point from the oldest snapshot on",
         {{10 * day, 10}, {10 * day + 1, 10}, {10 * day + 2, 10}}, 10 * day, now, {0, 1, 2}},
        {"older points keep the last of their day",
         {{2 * day + 8 * hour, 2}, {2 * day + 20 * hour, 2}, {3 * day + 1 * hour, 3}, {10 * day, 10}},
         10 * day, now, {1, 2, 3}},
        {"a point at midnight belongs to the day it begins",
         {{2 * day - 1, 1}, {2 * day, 2}, {2 * day + 1, 2}, {10 * day, 10}}, 10 * day, now,
         {0, 2, 3}},
        {"the boundary itself is inside the span", {{5 * day, 5}, {5 * day + 1, 5}}, 5 * day, now,
         {0, 1}},
        {"a zone change keeps the days the captures were taken in",
         // Both on one UTC day, taken before and after a move that changed the local date.
         {{3 * day + 1 * hour, 2}, {3 * day + 2 * hour, 3}, {3 * day + 3 * hour, 3}, {10 * day, 10}},
         10 * day, now, {0, 2, 3}},
        {"a zone change back to an earlier day keeps that day's last capture",
         {{3 * day + 23 * hour, 4}, {4 * day + 1 * hour, 3}, {10 * day, 10}}, 10 * day, now,
         {0, 1, 2}},
        {"a clock set back: the day's last by date, not the last taken",
         {{2 * day + 22 * hour, 2}, {2 * day + 21 * hour, 2}, {10 * day, 10}}, 10 * day, now,
         {0, 2}},
        {"two captures in one second: the one taken later",
         {{2 * day + 5, 2}, {2 * day + 5, 2}, {10 * day, 10}}, 10 * day, now, {1, 2}},
        {"two captures in one second within the span are both kept",
         {{10 * day + 5, 10}, {10 * day + 5, 10}}, 10 * day, now, {0, 1}},
        {"daily points older than the kept span go",
         {{now - StorageHistory::keptSeconds - 1, 0}, {now - StorageHistory::keptSeconds, 1},
          {10 * day, 10}},
         10 * day, now, {1, 2}},
        {"a clock set back after the newest capture keeps what is in the future",
         {{10 * day, 10}, {30 * day, 30}}, 10 * day, 20 * day, {0, 1}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        StorageHistory history = measured(testCase.moments);
        // The returned flag is not checked here, as some cases drop nothing; the next test checks
        // both answers.
        history.thin(base.addingSeconds(testCase.fullFrom), base.addingSeconds(testCase.now));
        EXPECT_EQ(keptPositions(history), testCase.kept);
        // Captures no point needs any more go with them.
        EXPECT_EQ(history.captures.size(), testCase.kept.size());
    }
}

// Day 0 ends at different captures for the two series: capture 1, at 20:00, for the volume and
// capture 0, at 08:00, for the folder. Keeping only the day's last capture for both would lose the
// folder's reading.
TEST(StorageHistoryThinning, EachSeriesKeepsItsOwnLastPointOfADay) {
    StorageHistory history;
    // The volume is read at both captures, the folder only in the morning.
    history.add({.date = base.addingSeconds(8 * hour),
                 .day = 0,
                 .folders = {{"/a", 5}},
                 .volumes = {{"uuid-1", "Disk", 100, 1000}}});
    history.add({.date = base.addingSeconds(20 * hour),
                 .day = 0,
                 .volumes = {{"uuid-1", "Disk", 90, 1000}}});
    history.add({.date = base.addingSeconds(10 * day), .day = 10, .folders = {{"/a", 6}}});
    // True although no capture goes: the volume's morning point of 100 is dropped.
    EXPECT_TRUE(history.thin(base.addingSeconds(10 * day), base.addingSeconds(11 * day)));
    // Capture 0 stays for the folder and capture 1 for the volume, so the indexes in the points
    // below are the ones they had before.
    ASSERT_EQ(history.captures.size(), 3u);
    EXPECT_EQ(history.folder("/a")->points,
              (std::vector<StorageHistory::FolderPoint>{{0, 5}, {2, 6}}));
    EXPECT_EQ(history.volume("uuid-1")->points,
              (std::vector<StorageHistory::VolumePoint>{{1, 90, 1000}}));
    // A second pass with the same bounds finds nothing more to drop and must say so.
    EXPECT_FALSE(history.thin(base.addingSeconds(10 * day), base.addingSeconds(11 * day)));
}

// After the first two adds the captures are those of hours 1 and 3. The one of hour 2 takes index
// 1, and the points of hour 3 move from index 1 to 2, which is why /a ends with {2, 3} and /b with
// {2, 30}.
TEST(StorageHistory, ACaptureDatedBeforeOthersTakesItsPlaceInEverySeries) {
    StorageHistory history;
    const Uuid first = Uuid::random();
    history.add({.date = base.addingSeconds(hour), .snapshot = first, .folders = {{"/a", 1}}});
    // Neither this capture nor the one of hour 2 names a snapshot, and both are added: a missing
    // identifier does not make one a repeat of the other.
    history.add({.date = base.addingSeconds(3 * hour), .folders = {{"/a", 3}, {"/b", 30}}});
    // The clock was set back.
    EXPECT_TRUE(history.add({.date = base.addingSeconds(2 * hour), .folders = {{"/b", 20}}}));
    EXPECT_EQ(history.captures[1].date, base.addingSeconds(2 * hour));
    EXPECT_EQ(history.folder("/a")->points,
              (std::vector<StorageHistory::FolderPoint>{{0, 1}, {2, 3}}));
    EXPECT_EQ(history.folder("/b")->points,
              (std::vector<StorageHistory::FolderPoint>{{1, 20}, {2, 30}}));
    // The same snapshot again adds nothing.
    EXPECT_FALSE(history.add({.date = base.addingSeconds(4 * hour), .snapshot = first}));
    // The repeat is refused by its snapshot alone, although its date, hour 4, is new.
    EXPECT_EQ(history.captures.size(), 3u);
    testing::expectRoundTrip(history);
}

TEST(StorageHistory, SeriesAreKeyedByPathAndVolumeIdentity) {
    StorageHistory history;
    // The folders come in as /b, /a but are stored sorted by path, which the checks by index below
    // rely on.
    history.add({.date = base,
                 .folders = {{"/b", 2}, {"/a", 1}},
                 .volumes = {{"uuid-2", "Backup", 10, 100}}});
    // A volume of the same name on another file system begins a series of its own; a folder
    // renamed begins another and the old one's ends.
    history.add({.date = base.addingSeconds(1),
                 .folders = {{"/b-renamed", 2}, {"/a", 1}},
                 .volumes = {{"uuid-3", "Backup", 50, std::nullopt}}});
    ASSERT_EQ(history.folders.size(), 3u);
    EXPECT_EQ(history.folders[0].path, "/a");
    EXPECT_EQ(history.folders[1].path, "/b");
    // The old name keeps its single point: an equal size does not carry the series over to the new
    // path.
    EXPECT_EQ(history.folders[1].points.size(), 1u);
    EXPECT_EQ(history.folders[2].path, "/b-renamed");
    ASSERT_EQ(history.volumes.size(), 2u);
    // An unknown total stays absent and does not become zero.
    EXPECT_EQ(history.volume("uuid-3")->points,
              (std::vector<StorageHistory::VolumePoint>{{1, 50, std::nullopt}}));
    testing::expectRoundTrip(history);
}

TEST(StorageHistory, APathThatIsNotUtf8IsKeptAsTheFileWillHoldIt) {
    StorageHistory history;
    // Neither \xff nor \xfe can occur in UTF-8. Kept as two series, these folders would be written
    // under the same name, and the decoder refuses a folder listed twice.
    history.add({.date = base, .folders = {{"/a\xff", 1}, {"/a\xfe", 2}}});
    // Both read back as one name: one series, so the file decodes again.
    ASSERT_EQ(history.folders.size(), 1u);
    // EF BF BD is U+FFFD, the replacement character, in UTF-8.
    EXPECT_EQ(history.folders[0].path, "/a\xEF\xBF\xBD");
    testing::expectRoundTrip(history);
}

TEST(StorageHistoryDecoding, RefusesWhatItDidNotWrite) {
    // Two captures, so the valid indexes for points are 0 and 1. Each is a date, a day and,
    // optionally, a snapshot identifier.
    const std::string captures = R"("captures":[[1.5,0],[2.5,0,"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"]])";
    // The flag says whether the text must decode. A point [2,1] names a third capture and is
    // refused. [1,5,9] is accepted for a volume, whose points may carry a total, while [1,1,2] is
    // refused for a folder. Key order counts too: captures must come before the series that refer
    // to them.
    testing::expectDecodeCases<StorageHistory>({
        {"a whole document",
         R"({"version":1,)" + captures +
             R"(,"folders":[{"path":"/a","points":[[0,1],[1,2]]}],"volumes":[{"id":"u","name":"D","points":[[0,5],[1,5,9]]}]})",
         true},
        {"no series", R"({"version":1,"captures":[],"folders":[],"volumes":[]})", true},
        {"another version", R"({"version":2,"captures":[],"folders":[],"volumes":[]})", false},
        {"no version", R"({"captures":[],"folders":[],"volumes":[]})", false},
        {"no volumes", R"({"version":1,"captures":[],"folders":[]})", false},
        {"an unknown key", R"({"version":1,"captures":[],"folders":[],"volumes":[],"x":1})", false},
        {"captures out of order", R"({"version":1,"captures":[[2,0],[1,0]],"folders":[],"volumes":[]})",
         false},
        {"a capture without its day", R"({"version":1,"captures":[[2]],"folders":[],"volumes":[]})",
         false},
        {"a capture with a bad identifier",
         R"({"version":1,"captures":[[2,0,"x"]],"folders":[],"volumes":[]})", false},
        {"series before captures", R"({"version":1,"folders":[],"captures":[],"volumes":[]})", false},
        {"a point of no capture",
         R"({"version":1,)" + captures + R"(,"folders":[{"path":"/a","points":[[2,1]]}],"volumes":[]})",
         false},
        {"points out of order",
         R"({"version":1,)" + captures +
             R"(,"folders":[{"path":"/a","points":[[1,1],[0,1]]}],"volumes":[]})",
         false},
        {"a repeated point",
         R"({"version":1,)" + captures +
             R"(,"folders":[{"path":"/a","points":[[1,1],[1,1]]}],"volumes":[]})",
         false},
        {"a negative size",
         R"({"version":1,)" + captures + R"(,"folders":[{"path":"/a","points":[[1,-1]]}],"volumes":[]})",
         false},
        {"a fractional size",
         R"({"version":1,)" + captures + R"(,"folders":[{"path":"/a","points":[[1,1.5]]}],"volumes":[]})",
         false},
        {"a point with a third size for a folder",
         R"({"version":1,)" + captures +
             R"(,"folders":[{"path":"/a","points":[[1,1,2]]}],"volumes":[]})",
         false},
        {"a series without points",
         R"({"version":1,)" + captures + R"(,"folders":[{"path":"/a","points":[]}],"volumes":[]})",
         false},
        {"a folder twice",
         R"({"version":1,)" + captures +
             R"(,"folders":[{"path":"/a","points":[[0,1]]},{"path":"/a","points":[[1,1]]}],"volumes":[]})",
         false},
        {"a volume without a name",
         R"({"version":1,)" + captures + R"(,"folders":[],"volumes":[{"id":"u","points":[[0,5]]}]})",
         false},
    });
}

// Day 0 is 1 January 2001 in the zone's own calendar and earlier days are negative. The second
// before it must give -1, where a division that truncates toward zero would give 0.
TEST(LocalDayNumber, CountsLocalCalendarDays) {
    struct Case {
        const char* situation;
        const char* zone;
        const char* instant;
        std::int32_t day;
    };
    // 16:00 UTC on 15 December is 01:00 on the 16th in Tokyo, day 9480; 04:59:59 UTC on the 16th
    // is still the 15th in New York, day 9479. In July New York is four hours behind, so 04:00 UTC
    // is midnight there; the winter offset of five would leave it on day 9311.
    const std::vector<Case> cases = {
        {"the first day", "UTC", "2001-01-01T00:00:00Z", 0},
        {"the last second of a day", "UTC", "2001-01-01T23:59:59Z", 0},
        {"midnight begins the next", "UTC", "2001-01-02T00:00:00Z", 1},
        {"before 2001", "UTC", "2000-12-31T23:59:59Z", -1},
        {"a zone east of UTC is a day ahead", "Asia/Tokyo", "2026-12-15T16:00:00Z", 9480},
        {"a zone west of UTC is a day behind", "America/New_York", "2026-12-16T04:59:59Z", 9479},
        {"summer time counts", "America/New_York", "2026-07-01T03:59:59Z", 9311},
        {"midnight in summer time", "America/New_York", "2026-07-01T04:00:00Z", 9312},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        // createTimeZone hands ownership to the caller. For an unknown name ICU returns a zone
        // that behaves as GMT, not null, so a misspelt zone would show only as a wrong day.
        std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(testCase.zone)));
        EXPECT_EQ(localDayNumber(*parseIso8601(testCase.instant), *zone), testCase.day);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
