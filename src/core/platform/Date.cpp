/*
 * Converts dates to and from ISO 8601 text, going through a count of days since 1970-01-01 and the
 * seconds within the day. Writing splits the Unix time and turns the days into a calendar date.
 * Reading moves one index through the text with small helpers, checks the ranges, and only then
 * does the reverse calculation, which itself checks nothing.
 */
#include "core/platform/Date.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kestrune {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // January and February count as the end of the previous year, so a leap day is the last day of
    // its shifted year and moves no other month.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are lowered first to round down: year -1
    // belongs to era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // March is month 0 here. The formula gives the days before a month: for April, (153 * 1 + 2) /
    // 5 = 31.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the shifted year is 1969: era 4, day 135080 of the era, and 4 * 146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Taking out the leap days passed so far makes every year 365 days long, so a plain division
    // finds the year.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // Shifted months 0 to 9 are March to December; 10 and 11 are January and February, for which
    // the next line adds the year back.
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

// Takes exactly count digits, with no sign or blank allowed. The index moves only on success, but
// value may already be changed on failure.
bool readDigits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

std::string iso8601(Date date) {
    // NaN and the infinities are written as the Unix epoch.
    const double unix = date.unixSeconds();
    // Outside about ±290 billion years the integer conversion below would overflow.
    const double clamped = std::isfinite(unix) ? std::clamp(unix, -1e16, 1e16) : 0.0;
    // Floor rather than truncation, so -0.5 becomes -1, the last second of 1969, and not the first
    // of 1970.
    const auto seconds = static_cast<std::int64_t>(std::floor(clamped));
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    // The remainder takes the sign of the dividend: -1 gives day 0 and second -1, corrected here
    // to day -1 and second 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        days -= 1;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), month, day,
                  static_cast<long long>(secondOfDay / 3600),
                  static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return buffer;
}

std::optional<Date> parseIso8601(std::string_view text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, at, 4, year) || !expect(text, at, '-') || !readDigits(text, at, 2, month) ||
        !expect(text, at, '-') || !readDigits(text, at, 2, day) || !expect(text, at, 'T') ||
        !readDigits(text, at, 2, hour) || !expect(text, at, ':') ||
        !readDigits(text, at, 2, minute) || !expect(text, at, ':') ||
        !readDigits(text, at, 2, second)) {
        return std::nullopt;
    }
    static constexpr int daysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table. Second 60 is let through for leap seconds
    // and comes out as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth[month - 1] || hour > 23 ||
        minute > 59 || second > 60) {
        return std::nullopt;
    }
    // 2000 is a leap year and 1900 is not; the table above allows February 29 in any year.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) {
        return std::nullopt;
    }
    double fraction = 0;
    if (expect(text, at, '.')) {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        if (at == start) {
            return std::nullopt;
        }
        // std::from_chars ignores the locale, so the point is read as a decimal point whatever the
        // user's settings.
        std::string digits = "0.";
        digits.append(text.substr(start, at - start));
        std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
    }
    int offsetSeconds = 0;
    if (expect(text, at, 'Z')) {
        offsetSeconds = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        int offsetHours = 0, offsetMinutes = 0;
        if (!readDigits(text, at, 2, offsetHours) || !expect(text, at, ':') ||
            !readDigits(text, at, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    // Text left over after the zone makes the whole date invalid.
    if (at != text.size()) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset says how far local time is ahead of UTC, so it is subtracted: 12:00:00+02:00 is
    // 10:00:00 UTC.
    const std::int64_t unix = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return Date::fromUnix(static_cast<double>(unix) + fraction);
}

} // namespace kestrune
