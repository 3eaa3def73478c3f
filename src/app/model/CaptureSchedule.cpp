/*
 * Turns a capture schedule into its interval and its title, and works out when the next automatic
 * capture falls due. Both nextCapture and isDue take their seconds from interval, where an empty
 * result stands for no automatic captures. No state or clock is kept here; the caller passes the
 * times in.
 */
#include "app/model/CaptureSchedule.h"
#include "core/platform/Translate.h"

namespace kestrune {

std::optional<double> interval(CaptureSchedule schedule) {
    switch (schedule) {
    case CaptureSchedule::manual:
        return std::nullopt;
    case CaptureSchedule::halfHourly:
        return 1800;
    case CaptureSchedule::hourly:
        return 3600;
    case CaptureSchedule::everyThreeHours:
        return 10800;
    case CaptureSchedule::everySixHours:
        return 21600;
    case CaptureSchedule::everyTwelveHours:
        return 43200;
    case CaptureSchedule::daily:
        return 86400;
    }
    // Reached only by a value outside the enumerators, which then behaves like manual.
    return std::nullopt;
}

std::string title(CaptureSchedule schedule) {
    switch (schedule) {
    case CaptureSchedule::manual:
        return translate("Manual only");
    case CaptureSchedule::halfHourly:
        return translate("Every 30 minutes");
    case CaptureSchedule::hourly:
        return translate("Every hour");
    case CaptureSchedule::everyThreeHours:
        return translate("Every 3 hours");
    case CaptureSchedule::everySixHours:
        return translate("Every 6 hours");
    case CaptureSchedule::everyTwelveHours:
        return translate("Every 12 hours");
    case CaptureSchedule::daily:
        return translate("Every day (24 hours)");
    }
    return {};
}

std::optional<Date> nextCapture(CaptureSchedule schedule, std::optional<Date> after) {
    const auto seconds = interval(schedule);
    if (!seconds || !after) {
        return std::nullopt;
    }
    // With three hours, a capture at 09:00 gives 09:00 plus 10800 seconds, which is 12:00.
    return after->addingSeconds(*seconds);
}

bool isDue(CaptureSchedule schedule, std::optional<Date> lastCapture, Date now) {
    const auto seconds = interval(schedule);
    // Tested before the missing capture, so that manual is not due even with an empty history.
    if (!seconds) {
        return false;
    }
    if (!lastCapture) {
        return true;
    }
    return now >= lastCapture->addingSeconds(*seconds);
}

} // namespace kestrune
