/*
 * Finds a window's earliest moment by subtracting whole days of 86400 seconds from its end.
 */
#include "core/history/HistoryTimeWindow.h"

#include <algorithm>

namespace kestrune {

Date cutoff(HistoryTimeWindow window, Date at, std::int64_t customDays) {
    constexpr double day = 86400;
    switch (window) {
    case HistoryTimeWindow::day:
        return at.addingSeconds(-day);
    case HistoryTimeWindow::threeDays:
        return at.addingSeconds(-3 * day);
    case HistoryTimeWindow::week:
        return at.addingSeconds(-7 * day);
    case HistoryTimeWindow::month:
        return at.addingSeconds(-30 * day);
    case HistoryTimeWindow::custom:
        // The cap comes before the multiplication: 400 gives 365 days, while 0 and -3 both give
        // one.
        return at.addingSeconds(
            customDays > 0 ? -day * static_cast<double>(std::min<std::int64_t>(customDays, 365))
                           : -day);
    case HistoryTimeWindow::all:
        return Date::distantPast();
    }
    // Reached only by a value outside the enumerators, which then limits nothing, as `all` does.
    return Date::distantPast();
}

} // namespace kestrune
