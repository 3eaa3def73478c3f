/*
 * Turns dates and numbers into localised UTF-8 text with ICU. Most date functions pass a Kind to
 * format, which keeps formatters per thread, while shortTime delegates to shortTimeText. Overloads
 * without a zone go through inCurrentZone or the matching shortTimeText overload. The thread-local
 * caches are keyed by the locale id, so a changed locale gets a new formatter and no locking is
 * needed. When ICU fails, dates come back as empty text and numbers as plain digits.
 */
#include "app/ui/kit/Formats.h"

#include "core/platform/ShortTime.h"
#include "core/platform/Text.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

namespace kestrune::Formats {

namespace {

// An empty id means no locale was set, so ICU's default is used.
icu::Locale currentLocale() {
    const std::string id = Text::locale();
    return id.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(id.c_str());
}

// A style or skeleton of a date format; formatters are costly to build, so each thread keeps one
// per locale and kind, and only the zone changes between calls.
enum class Kind { abbreviatedDate, abbreviatedDateTime, monthDay, fullDateTime };

// Can return null when ICU cannot create the instance; format checks for that.
std::unique_ptr<icu::DateFormat> makeFormat(Kind kind, const icu::Locale& locale) {
    using F = icu::DateFormat;
    switch (kind) {
    case Kind::abbreviatedDate:
        return std::unique_ptr<F>(F::createDateInstance(F::kMedium, locale));
    case Kind::abbreviatedDateTime:
        return std::unique_ptr<F>(F::createDateTimeInstance(F::kMedium, F::kShort, locale));
    case Kind::fullDateTime:
        return std::unique_ptr<F>(F::createDateTimeInstance(F::kFull, F::kShort, locale));
    case Kind::monthDay: {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        // The generator has to be checked before the next line dereferences it. Without one, the
        // medium date stands in, which also shows the year.
        if (U_FAILURE(status)) {
            return std::unique_ptr<F>(F::createDateInstance(F::kMedium, locale));
        }
        const icu::UnicodeString pattern = generator->getBestPattern("MMMd", status);
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        // One check covers both calls above: ICU functions do nothing when handed a status that
        // already failed, so an error from getBestPattern is still set here.
        if (U_FAILURE(status)) {
            return std::unique_ptr<F>(F::createDateInstance(F::kMedium, locale));
        }
        return format;
    }
    }
    return nullptr;
}

// Formats through the cached formatter for this locale and kind, building it on first use. Returns
// empty text if none can be built.
std::string format(Kind kind, Date date, const icu::TimeZone& zone) {
    thread_local std::map<std::pair<std::string, Kind>, std::unique_ptr<icu::DateFormat>> cache;
    const std::string localeId = Text::locale();
    // operator[] inserts a null pointer for a new key, and the reference lets the assignment below
    // fill that entry. If building fails the entry stays null, so the next call tries again.
    auto& formatter = cache[{localeId, kind}];
    if (!formatter) {
        formatter = makeFormat(kind, currentLocale());
    }
    if (!formatter) {
        return {};
    }
    // The zone is not part of the cache key, so it must be set on every call; otherwise the zone
    // of the previous call would still apply.
    formatter->setTimeZone(zone);
    icu::UnicodeString text;
    // ICU counts time in milliseconds since 1970: 1.5 seconds become 1500.0.
    formatter->format(date.unixSeconds() * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string inCurrentZone(Kind kind, Date date) {
    // The process's zone, read once per thread: creating it costs more than the formatting.
    thread_local const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return format(kind, date, *zone);
}

} // namespace

std::string shortTime(Date date, const icu::TimeZone& zone) {
    return shortTimeText(date, zone);
}
std::string shortTime(Date date) {
    return shortTimeText(date);
}
std::string abbreviatedDate(Date date, const icu::TimeZone& zone) {
    return format(Kind::abbreviatedDate, date, zone);
}
std::string abbreviatedDate(Date date) {
    return inCurrentZone(Kind::abbreviatedDate, date);
}
std::string abbreviatedDateTime(Date date, const icu::TimeZone& zone) {
    return format(Kind::abbreviatedDateTime, date, zone);
}
std::string abbreviatedDateTime(Date date) {
    return inCurrentZone(Kind::abbreviatedDateTime, date);
}
std::string monthDay(Date date, const icu::TimeZone& zone) {
    return format(Kind::monthDay, date, zone);
}
std::string monthDay(Date date) {
    return inCurrentZone(Kind::monthDay, date);
}
std::string fullDateTime(Date date, const icu::TimeZone& zone) {
    return format(Kind::fullDateTime, date, zone);
}
std::string fullDateTime(Date date) {
    return inCurrentZone(Kind::fullDateTime, date);
}

// Picks the unit from the absolute distance but keeps the sign, which selects past or future
// wording. A date 150 seconds before now gives -150, then -2.5 minutes, then -2: "2 minutes ago".
// Days are the largest unit, so 400 days stay 400 days. Returns empty text when ICU fails.
std::string relativeDate(Date date, Date now) {
    const double seconds = date.secondsSince(now);
    const double size = std::abs(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = seconds;
    if (size >= 86'400) {
        unit = UDAT_REL_UNIT_DAY;
        amount = seconds / 86'400;
    } else if (size >= 3600) {
        unit = UDAT_REL_UNIT_HOUR;
        amount = seconds / 3600;
    } else if (size >= 60) {
        unit = UDAT_REL_UNIT_MINUTE;
        amount = seconds / 60;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(currentLocale(), nullptr, UDAT_STYLE_LONG,
                                          UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    // trunc rounds towards zero on both sides of now; floor would turn -2.5 into 3 minutes ago.
    // formatNumeric keeps the number, giving "1 day ago" where format could say "yesterday".
    format.formatNumeric(std::trunc(amount), unit, text, status);
    std::string result;
    if (U_SUCCESS(status)) {
        text.toUTF8String(result);
    }
    return result;
}

std::string groupedInteger(std::int64_t value) {
    // Building the formatter costs far more than formatting (the sidebar formats its counts at
    // every change of the history): each thread keeps one per locale, which ICU also compiles
    // once it is used again.
    thread_local std::map<std::string, icu::number::LocalizedNumberFormatter> cache;
    const std::string localeId = Text::locale();
    auto kept = cache.find(localeId);
    if (kept == cache.end()) {
        // The automatic strategy follows the locale's own rules, and some locales leave four-digit
        // numbers ungrouped.
        kept = cache
                   .emplace(localeId, icu::number::NumberFormatter::withLocale(currentLocale())
                                          .grouping(UNUM_GROUPING_AUTO))
                   .first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = kept->second.formatInt(value, status);
    if (U_FAILURE(status)) {
        return std::to_string(value);
    }
    std::string result;
    formatted.toString(status).toUTF8String(result);
    // toString reports through the same status, so it is checked again before the result is used.
    return U_FAILURE(status) ? std::to_string(value) : result;
}

namespace {

// The value in the locale's number format at the given precision; plain printf digits when ICU
// fails.
std::string localeNumber(double value, const icu::number::Precision& precision,
                         const char* fallback) {
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = icu::number::NumberFormatter::withLocale(currentLocale())
                               .precision(precision)
                               .formatDouble(value, status);
    std::string result;
    if (U_SUCCESS(status)) {
        formatted.toString(status).toUTF8String(result);
    }
    // Catches a failure of either formatDouble or toString, as both write to status.
    if (U_FAILURE(status) || result.empty()) {
        char plain[64];
        std::snprintf(plain, sizeof plain, fallback, value);
        return plain;
    }
    return result;
}

} // namespace

std::string decimal(double value, int maxFractionDigits) {
    // ICU rejects a negative digit count, so -1 is treated as 0.
    return localeNumber(value, icu::number::Precision::maxFraction(std::max(0, maxFractionDigits)),
                        "%g");
}

std::string oneDecimal(double value) {
    // A fixed fraction keeps the zero that decimal would drop: 2 becomes "2.0" in English.
    return localeNumber(value, icu::number::Precision::fixedFraction(1), "%.1f");
}

// Compares calendar fields rather than elapsed time: 23:30 and 00:30 are an hour apart but on
// different days. Any ICU failure counts as not the same day.
bool sameDay(Date a, Date b, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone it is given, hence the clone of the caller's.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(zone.clone(), currentLocale(), status));
    if (U_FAILURE(status)) {
        return false;
    }
    const auto dayOf = [&](Date date) {
        calendar->setTime(date.unixSeconds() * 1000.0, status);
        // The day of the year repeats every year, and year numbers can repeat across eras, so all
        // three fields are needed.
        return std::tuple(calendar->get(UCAL_ERA, status), calendar->get(UCAL_YEAR, status),
                          calendar->get(UCAL_DAY_OF_YEAR, status));
    };
    const auto first = dayOf(a);
    const auto second = dayOf(b);
    return U_SUCCESS(status) && first == second;
}

} // namespace kestrune::Formats
