/*
 * Pins down the capture schedules: their order, stored names, intervals in seconds and titles, and
 * the rules for when a capture is due and when the next one comes. The free functions are checked
 * with plain dates. The last test goes through the model, which stores the schedule as a
 * preference and reckons from the journal's last snapshot.
 */
#include "AppModelTesting.h"

#include "app/model/CaptureSchedule.h"

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(CaptureSchedule, IntervalsTitlesAndRawValues) {
    struct Row {
        CaptureSchedule schedule;
        const char* raw;
        std::optional<double> interval;
        const char* title;
    };
    const Row rows[] = {
        {CaptureSchedule::manual, "manual", std::nullopt, "Manual only"},
        {CaptureSchedule::halfHourly, "halfHourly", 1800, "Every 30 minutes"},
        {CaptureSchedule::hourly, "hourly", 3600, "Every hour"},
        {CaptureSchedule::everyThreeHours, "everyThreeHours", 10800, "Every 3 hours"},
        {CaptureSchedule::everySixHours, "everySixHours", 21600, "Every 6 hours"},
        {CaptureSchedule::everyTwelveHours, "everyTwelveHours", 43200, "Every 12 hours"},
        {CaptureSchedule::daily, "daily", 86400, "Every day (24 hours)"},
    };
    // Stops before the loop would index past the shorter list, and fails when a schedule is added
    // without a row here.
    ASSERT_EQ(std::size(rows), allCaptureSchedules.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allCaptureSchedules[i], rows[i].schedule);
        // The model stores this text as the preference, so a changed name would no longer match
        // settings already saved.
        EXPECT_EQ(toRaw(rows[i].schedule), rows[i].raw);
        EXPECT_EQ(fromRaw<CaptureSchedule>(rows[i].raw), rows[i].schedule);
        EXPECT_EQ(interval(rows[i].schedule), rows[i].interval);
        EXPECT_EQ(title(rows[i].schedule), rows[i].title);
    }
}

TEST(CaptureSchedule, IsDueFromTheLastCapturePlusTheInterval) {
    const Date last(1000);
    struct Row {
        CaptureSchedule schedule;
        std::optional<Date> lastCapture;
        Date now;
        bool due;
    };
    // The limit is inclusive: 1000 + 3600 = 4600 is due and 4599 is not. Without an earlier
    // capture a timed schedule is due at once, while manual is not due even then.
    const Row rows[] = {
        {CaptureSchedule::manual, std::nullopt, Date(0), false},
        {CaptureSchedule::manual, last, Date(1e9), false},
        {CaptureSchedule::hourly, std::nullopt, Date(0), true},
        {CaptureSchedule::hourly, last, Date(4600), true},
        {CaptureSchedule::hourly, last, Date(4599), false},
        // A clock set back waits until it reaches the capture plus the interval again.
        {CaptureSchedule::halfHourly, last, Date(500), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isDue(row.schedule, row.lastCapture, row.now), row.due)
            << toRaw(row.schedule) << " at " << row.now.secondsSince2001;
    }
}

TEST(CaptureSchedule, NextCaptureIsAbsentWhenManualOrWithoutCapture) {
    // 10 + 86400 = 86410. Both an interval and an earlier capture are needed for a date.
    EXPECT_EQ(nextCapture(CaptureSchedule::daily, Date(10)), Date(86410));
    EXPECT_EQ(nextCapture(CaptureSchedule::daily, std::nullopt), std::nullopt);
    EXPECT_EQ(nextCapture(CaptureSchedule::manual, Date(10)), std::nullopt);
}

TEST_F(ModelTest, ScheduleIsStoredOnEveryAssignmentAndGivesTheNextCapture) {
    AppModel& m = make();
    EXPECT_EQ(m.nextAutomaticCapture(), std::nullopt);
    m.setCaptureSchedule(CaptureSchedule::halfHourly);
    // A count of 1 also shows that making the model wrote nothing.
    EXPECT_EQ(preferences.writes("captureSchedule"), 1) << "also an unchanged schedule";
    m.setCaptureSchedule(CaptureSchedule::hourly);
    EXPECT_EQ(preferences.text("captureSchedule"), "hourly");

    Journal journal;
    journal.snapshots = {snapshot(Date(100)), snapshot(Date(200))};
    m.setJournal(journal);
    // Counted from the last snapshot in the journal, not the first: 200 + 3600 = 3800.
    EXPECT_EQ(m.nextAutomaticCapture(), Date(3800));
    m.setCaptureSchedule(CaptureSchedule::manual);
    EXPECT_EQ(m.nextAutomaticCapture(), std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
