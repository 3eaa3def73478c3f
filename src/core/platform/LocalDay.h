#pragma once

#include "core/platform/Date.h"

#include <cstdint>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

namespace kestrune {

// Finds where local days begin in one time zone, reusing one calendar across calls. Not for use
// from several threads at once.
//
// A day begins at local midnight. When a clock change skips midnight, the day begins at the first
// instant after the gap; when a clock change repeats midnight, it begins at the first occurrence
// (the calendar's default, the later one, would put a day's start after its first hour).
class DayStarts {
public:
    explicit DayStarts(const icu::TimeZone& zone);

    // The first instant of the day that holds `date`. A date the calendar cannot represent comes
    // back unchanged.
    Date startOfDay(Date date);

private:
    // The day found last, [start, next day's start): a history sorted by time asks for the same
    // day many times over, and the calendar is slow.
    Date dayStart_;
    Date nextDayStart_;
    std::unique_ptr<icu::Calendar> calendar_;
};

// The first instant of the calendar day that holds `date` in `zone`.
Date startOfDay(Date date, const icu::TimeZone& zone);

// The calendar day that holds `date` in `zone`, as days since 2001-01-01 (which is 0). A date
// the zone cannot place counts in UTC.
std::int32_t localDayNumber(Date date, const icu::TimeZone& zone);

} // namespace kestrune
