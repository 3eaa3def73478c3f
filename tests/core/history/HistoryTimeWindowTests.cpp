/*
 * Checks how a window choice becomes a cutoff date and how it converts to and from its raw text.
 * One test compares cutoffs with plain subtraction of seconds, the other goes through
 * allHistoryTimeWindows in both directions.
 */
#include "core/history/HistoryTimeWindow.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(HistoryTimeWindowTests, CutoffIsPlainElapsedSecondsBeforeTheMoment) {
    const Date t(750000000.5);
    struct Case {
        HistoryTimeWindow window;
        std::int64_t customDays;
        double secondsBack;
    };
    // Custom days are held to 1 through 365: 0 and -5 give one day, 400 gives 365. The INT64
    // extremes need that bound before the days become seconds, as multiplying first would
    // overflow. Fixed windows ignore the 3.
    const Case cases[] = {
        {HistoryTimeWindow::day, 3, 86400},
        {HistoryTimeWindow::threeDays, 3, 259200},
        {HistoryTimeWindow::week, 3, 604800},
        {HistoryTimeWindow::month, 3, 2592000},
        {HistoryTimeWindow::custom, 3, 259200},
        {HistoryTimeWindow::custom, 1, 86400},
        {HistoryTimeWindow::custom, 365, 31536000},
        {HistoryTimeWindow::custom, 0, 86400},
        {HistoryTimeWindow::custom, -5, 86400},
        {HistoryTimeWindow::custom, 400, 31536000},
        {HistoryTimeWindow::custom, INT64_MAX, 31536000},
        {HistoryTimeWindow::custom, INT64_MIN, 86400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutoff(c.window, t, c.customDays), t.addingSeconds(-c.secondsBack))
            << toRaw(c.window) << " " << c.customDays;
    }
    // With no cutoff to compute, neither the moment nor the days may change the result.
    for (const std::int64_t days : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{1000}}) {
        EXPECT_EQ(cutoff(HistoryTimeWindow::all, t, days), Date::distantPast());
        EXPECT_EQ(cutoff(HistoryTimeWindow::all, Date(0), days), Date::distantPast());
    }
}

TEST(HistoryTimeWindowTests, RawValuesMatchExactlyInMenuOrder) {
    const char* raws[] = {"day", "threeDays", "week", "month", "custom", "all"};
    for (std::size_t i = 0; i < allHistoryTimeWindows.size(); ++i) {
        EXPECT_EQ(toRaw(allHistoryTimeWindows[i]), raws[i]);
        EXPECT_EQ(fromRaw<HistoryTimeWindow>(raws[i]), allHistoryTimeWindows[i]);
    }
    // Case and surrounding spaces count, so near misses give nullopt.
    for (const char* other : {"Week", "week ", " day", "ALL", "", "threedays"}) {
        EXPECT_EQ(fromRaw<HistoryTimeWindow>(other), std::nullopt) << other;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
