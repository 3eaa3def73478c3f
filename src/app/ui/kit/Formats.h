#pragma once

#include "core/platform/Date.h"

#include <cstdint>
#include <string>

#include <unicode/timezone.h>

namespace kestrune {

// Dates and numbers as the user's locale (Text::locale()) writes them. Each takes the time zone
// it shows the date in; the overloads without one use the current zone.
namespace Formats {

// Hours and minutes, no date: "9:05 AM".
std::string shortTime(Date date, const icu::TimeZone& zone);
std::string shortTime(Date date);
// The abbreviated date, no time: "Dec 14, 2026".
std::string abbreviatedDate(Date date, const icu::TimeZone& zone);
std::string abbreviatedDate(Date date);
// The abbreviated date and the short time: "Dec 14, 2026, 9:05 AM".
std::string abbreviatedDateTime(Date date, const icu::TimeZone& zone);
std::string abbreviatedDateTime(Date date);
// Month abbreviation and day, in the locale's order: "Dec 14".
std::string monthDay(Date date, const icu::TimeZone& zone);
std::string monthDay(Date date);
// The complete date and the short time: "Monday, December 14, 2026 at 9:05 AM".
std::string fullDateTime(Date date, const icu::TimeZone& zone);
std::string fullDateTime(Date date);
// How long before (or after) `now` a date lies, in the largest whole unit up to days:
// "2 minutes ago", "in 3 hours".
std::string relativeDate(Date date, Date now);
// With the locale's digit grouping: "1,234".
std::string groupedInteger(std::int64_t value);
// A number in the locale's default decimal format, with at most `maxFractionDigits` digits after
// the separator (none for a whole value): "866.7", "2".
std::string decimal(double value, int maxFractionDigits = 3);

// Exactly one fractional digit, in the locale's number format: "12.3".
std::string oneDecimal(double value);

// Whether two instants fall on the same calendar day in `zone`.
bool sameDay(Date a, Date b, const icu::TimeZone& zone);

} // namespace Formats

} // namespace kestrune
