#include "core/platform/LocalDay.h"

#include <cmath>

#include <unicode/gregocal.h>

namespace kestrune {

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
    const double unixMillis = date.unixSeconds() * 1000.0;
    if (!calendar_ || !std::isfinite(unixMillis)) {
        return date;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(unixMillis, status);
    calendar_->set(UCAL_HOUR_OF_DAY, 0);
    calendar_->set(UCAL_MINUTE, 0);
    calendar_->set(UCAL_SECOND, 0);
    calendar_->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar_->getTime(status);
    if (U_FAILURE(status)) {
        return date;
    }
    return Date::fromUnix(start / 1000.0);
}

Date startOfDay(Date date, const icu::TimeZone& zone) {
    return DayStarts(zone).startOfDay(date);
}

} // namespace kestrune
