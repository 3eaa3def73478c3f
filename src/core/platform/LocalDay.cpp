/*
 * Finds where local days begin and gives days a number, using ICU. DayStarts sets its one calendar
 * to midnight, steps it to the next midnight and keeps both ends, so that later dates within the
 * same day skip the calendar. The free startOfDay() builds a DayStarts for a single call, while
 * localDayNumber() uses no calendar, only the zone's offset.
 */
#include "core/platform/LocalDay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <unicode/gregocal.h>

namespace kestrune {

// When ICU cannot make the calendar, calendar_ stays null and startOfDay() returns dates
// unchanged.
DayStarts::DayStarts(const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_SUCCESS(status)) {
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        calendar_ = std::move(calendar);
    }
}

Date DayStarts::startOfDay(Date date) {
    // Before the first search both bounds are equal, so this range is empty and matches no date.
    if (date >= dayStart_ && date < nextDayStart_) {
        return dayStart_;
    }
    const double unixMillis = date.unixSeconds() * 1000.0;
    if (!calendar_ || !std::isfinite(unixMillis)) {
        return date;
    }
    const auto midnight = [this](UErrorCode& status) {
        calendar_->set(UCAL_HOUR_OF_DAY, 0);
        calendar_->set(UCAL_MINUTE, 0);
        calendar_->set(UCAL_SECOND, 0);
        calendar_->set(UCAL_MILLISECOND, 0);
        return calendar_->getTime(status);
    };
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(unixMillis, status);
    const UDate start = midnight(status);
    if (U_FAILURE(status)) {
        return date;
    }
    const Date day = Date::fromUnix(start / 1000.0);
    // The next day's start the same way, so the day is known whole.
    calendar_->add(UCAL_DATE, 1, status);
    const UDate next = midnight(status);
    const Date nextDay = Date::fromUnix(next / 1000.0);
    // Kept only when the two ends enclose `date`; otherwise equal bounds empty the range and the
    // next call searches again.
    const bool known = U_SUCCESS(status) && day <= date && date < nextDay;
    dayStart_ = known ? day : Date();
    nextDayStart_ = known ? nextDay : Date();
    return day;
}

Date startOfDay(Date date, const icu::TimeZone& zone) {
    return DayStarts(zone).startOfDay(date);
}

std::int32_t localDayNumber(Date date, const icu::TimeZone& zone) {
    double seconds = date.secondsSince2001;
    if (!std::isfinite(seconds)) {
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t rawOffset = 0;
    std::int32_t dstOffset = 0;
    zone.getOffset(date.unixSeconds() * 1000.0, false, rawOffset, dstOffset, status);
    if (U_SUCCESS(status)) {
        // With an offset of one hour, -1800 s (23:30 UTC on 2000-12-31) becomes 1800 s, which is
        // day 0.
        seconds += (static_cast<double>(rawOffset) + dstOffset) / 1000.0;
    }
    // Rounding down, not towards zero, puts -1 s in day -1.
    const double day = std::floor(seconds / 86400.0);
    // Clamped first, since converting a double outside the integer's range is undefined.
    return static_cast<std::int32_t>(std::clamp(
        day, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
        static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace kestrune
