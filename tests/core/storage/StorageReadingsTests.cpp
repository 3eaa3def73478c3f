/*
 * Checks how updateStorageHistory turns a journal into a storage history. A snapshot gives points
 * at its own date; a storage event from before the snapshots gives two, the old value at the start
 * of its interval and the new one at its end. The tests build a journal with the helpers, run the
 * update and flatten a series to seconds and bytes to compare it. One test covers the first fill
 * and its progress reports, the other a repeated update and the thinning once snapshots have left
 * the journal.
 */
#include "core/storage/StorageReadings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr double hour = 3600;
constexpr double day = 86400;
constexpr Date base(817776000);

Date at(double seconds) {
    return base.addingSeconds(seconds);
}

// Passed to updateStorageHistory as its way of numbering days. Rounding down gives a moment before
// base a day of its own: one second before is day -1, not 0.
std::int32_t dayOf(Date date) {
    return static_cast<std::int32_t>(std::floor(date.secondsSince(base) / day));
}

Snapshot snapshot(double when, std::vector<FolderSize> folders, std::int64_t free) {
    Snapshot result = Snapshot::make(Uuid::random(), at(when), {}, {}, std::move(folders), free,
                                     std::string("UUID-1"));
    // The name and the capacity reach the volume's series from here; the identity alone is given
    // to make.
    result.volumeContext = VolumeContext{.name = "Home", .capacity = 5000};
    return result;
}

Event storageEvent(double from, double to, std::vector<Change> changes,
                   const char* volume = "Home") {
    Event event;
    // The identifier comes from the start alone, so events of one journal need different starts to
    // be told apart.
    event.id = "e" + std::to_string(from);
    event.intervalStart = at(from);
    event.timestamp = at(to);
    event.category = EventCategory::storage;
    event.changes = std::move(changes);
    // An event carries its volume's name but no identity, so its free space can join the series of
    // UUID-1 only through the name the snapshots give that volume.
    event.volumeContext = VolumeContext{.name = volume};
    return event;
}

// A journal of two snapshots, with storage events that reach further back.
Journal sampleJournal() {
    Journal journal;
    // Music has a trailing slash here, yet the tests look it up without one, so the path must be
    // normalized on its way into the series. The second snapshot leaves Music out, which gives it
    // a single point.
    journal.snapshots = {
        snapshot(10 * day,
                 {FolderSize::make("/home/a/Downloads", "Downloads", 100, {}),
                  FolderSize::make("/home/a/Music/", "Music", 50, {})},
                 1000),
        snapshot(10 * day + hour, {FolderSize::make("/home/a/Downloads", "Downloads", 150, {})},
                 900),
    };
    journal.events = {
        storageEvent(4 * day, 5 * day,
                     {Change::folderSizeChanged(
                          FolderSize::make("/home/a/Downloads", "Downloads", 40, {}),
                          FolderSize::make("/home/a/Downloads", "Downloads", 70, {})),
                      Change::freeDiskSpaceChanged(1500, 1200)}),
        // Another volume's free space is not the home volume's.
        storageEvent(6 * day, 7 * day, {Change::freeDiskSpaceChanged(7, 8)}, "Stick"),
        // Within the snapshots' span the snapshots speak.
        storageEvent(10 * day, 10 * day + hour,
                     {Change::folderSizeChanged(
                         FolderSize::make("/home/a/Downloads", "Downloads", 100, {}),
                         FolderSize::make("/home/a/Downloads", "Downloads", 150, {}))}),
    };
    return journal;
}

struct Point {
    double at;
    std::int64_t bytes;
    // Comparing doubles exactly works because the times are whole seconds.
    friend bool operator==(const Point&, const Point&) = default;
};

// Points name their capture by index. Resolving it to a date keeps the expectations independent of
// how captures are numbered.
std::vector<Point> folderSeries(const StorageHistory& history, std::string_view path) {
    std::vector<Point> points;
    if (const auto* series = history.folder(path)) {
        for (const auto& point : series->points) {
            points.push_back({history.captures[point.capture].date.secondsSince(base), point.bytes});
        }
    }
    return points;
}

// Looks up by identity, not name, and leaves out the total, which is checked separately.
std::vector<Point> freeSeries(const StorageHistory& history, std::string_view identity) {
    std::vector<Point> points;
    if (const auto* series = history.volume(identity)) {
        for (const auto& point : series->points) {
            points.push_back(
                {history.captures[point.capture].date.secondsSince(base), point.freeBytes});
        }
    }
    return points;
}

TEST(StorageHistoryFill, BuildsTheSeriesFromTheSnapshotsAndTheEventsBeforeThem) {
    const Journal journal = sampleJournal();
    StorageHistory history;
    std::vector<double> shares;
    EXPECT_TRUE(updateStorageHistory(history, journal, dayOf, at(11 * day), true,
                                     [&](double share) { shares.push_back(share); }));
    EXPECT_EQ(folderSeries(history, "/home/a/Downloads"),
              (std::vector<Point>{{4 * day, 40}, {5 * day, 70}, {10 * day, 100},
                                  {10 * day + hour, 150}}));
    EXPECT_EQ(folderSeries(history, "/home/a/Music"), (std::vector<Point>{{10 * day, 50}}));
    EXPECT_EQ(freeSeries(history, "UUID-1"),
              (std::vector<Point>{{4 * day, 1500}, {5 * day, 1200}, {10 * day, 1000},
                                  {10 * day + hour, 900}}));
    EXPECT_EQ(history.volume("UUID-1")->name, "Home");
    // The last point is the second snapshot's, so it has the capacity from that snapshot's volume
    // context.
    EXPECT_EQ(history.volume("UUID-1")->points.back().totalBytes, 5000);
    // The event on Stick must not start a series of its own either.
    EXPECT_EQ(history.volumes.size(), 1u);
    // Stops the test here, since front and back are undefined on an empty vector.
    ASSERT_FALSE(shares.empty());
    EXPECT_EQ(shares.front(), 0);
    EXPECT_EQ(shares.back(), 1);
    // Each snapshot's capture names it, for the timeline.
    EXPECT_TRUE(history.contains(journal.snapshots[1].id));
}

TEST(StorageHistoryFill, LaterCapturesAddOnlyTheNewSnapshotAndThinWhatLeftTheJournal) {
    Journal journal = sampleJournal();
    StorageHistory history;
    updateStorageHistory(history, journal, dayOf, at(11 * day), true);
    // The same journal again: both snapshots are already held, so no change is reported.
    EXPECT_FALSE(updateStorageHistory(history, journal, dayOf, at(11 * day), false));

    // Both snapshots leave the journal; a new one comes on the next day.
    journal.snapshots.clear();
    // This snapshot is now the journal's oldest, so the span kept whole begins at day 11 and day
    // 10 is thinned: of 100 at its start and 150 an hour later, only 150 stays.
    journal.snapshots.push_back(snapshot(
        11 * day, {FolderSize::make("/home/a/Downloads", "Downloads", 160, {})}, 800));
    EXPECT_TRUE(updateStorageHistory(history, journal, dayOf, at(11 * day), false));
    // Day 10 keeps its last capture in each series; the events' points stay as they were.
    EXPECT_EQ(folderSeries(history, "/home/a/Downloads"),
              (std::vector<Point>{{4 * day, 40}, {5 * day, 70}, {10 * day + hour, 150},
                                  {11 * day, 160}}));
    // Music was not read at the later capture of day 10, so its 50 is that day's last point and
    // must survive.
    EXPECT_EQ(folderSeries(history, "/home/a/Music"), (std::vector<Point>{{10 * day, 50}}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
