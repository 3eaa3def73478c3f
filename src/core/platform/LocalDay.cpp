#include "core/platform/LocalDay.h"

#include <algorithm>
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
    if (known_ && known_->start <= date && date <= known_->latest) {
        return known_->start;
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
    const Date day = Date::fromUnix(start / 1000.0);
    if (known_ && known_->start == day) {
        known_->latest = std::max(known_->latest, date);
    } else if (day <= date) {
        known_ = KnownDay{day, date};
    }
    return day;
}

Date startOfDay(Date date, const icu::TimeZone& zone) {
    return DayStarts(zone).startOfDay(date);
}

} // namespace kestrune
