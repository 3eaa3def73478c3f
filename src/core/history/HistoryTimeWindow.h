#pragma once

#include "core/platform/Date.h"
#include "core/platform/RawEnum.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace kestrune {

// How far back the windows look into the saved history. The raw values are stored in settings
// and must not change.
enum class HistoryTimeWindow { day, threeDays, week, month, custom, all };

template <> struct RawValues<HistoryTimeWindow> {
    static constexpr std::pair<HistoryTimeWindow, std::string_view> table[] = {
        {HistoryTimeWindow::day, "day"},       {HistoryTimeWindow::threeDays, "threeDays"},
        {HistoryTimeWindow::week, "week"},     {HistoryTimeWindow::month, "month"},
        {HistoryTimeWindow::custom, "custom"}, {HistoryTimeWindow::all, "all"},
    };
};

// Every window in the order of the menu.
inline constexpr std::array<HistoryTimeWindow, 6> allHistoryTimeWindows = {
    HistoryTimeWindow::day,   HistoryTimeWindow::threeDays, HistoryTimeWindow::week,
    HistoryTimeWindow::month, HistoryTimeWindow::custom,    HistoryTimeWindow::all};

// The earliest moment inside the window that ends at `at`, in plain elapsed seconds (no calendar,
// no time zone). A custom window of 0 days or fewer is one day, of more than 365 days is 365;
// `all` gives the distant past.
Date cutoff(HistoryTimeWindow window, Date at, std::int64_t customDays);

} // namespace kestrune
