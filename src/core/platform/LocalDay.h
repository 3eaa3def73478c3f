#pragma once

#include "core/platform/Date.h"

#include <memory>
#include <optional>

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
    // The calendar is slow, and callers ask for sorted dates, most of a day after one another:
    // an instant between a day's start and one found in that day lies in that day too.
    struct KnownDay {
        Date start;
        Date latest;
    };

    std::unique_ptr<icu::Calendar> calendar_;
    std::optional<KnownDay> known_;
};

// The first instant of the calendar day that holds `date` in `zone`.
Date startOfDay(Date date, const icu::TimeZone& zone);

} // namespace kestrune
