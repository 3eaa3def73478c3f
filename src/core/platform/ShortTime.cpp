#include "core/platform/ShortTime.h"

#include "core/platform/Text.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

namespace kestrune {

std::string shortTimeText(Date date, const icu::TimeZone& zone) {
    // Formatters are costly to build: each thread keeps one per locale, and only the zone changes
    // between calls.
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> formats;
    const std::string id = Text::locale();
    std::unique_ptr<icu::DateFormat>& format = formats[id];
    if (!format) {
        const icu::Locale locale =
            id.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(id.c_str());
        format.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    }
    if (!format) {
        return {};
    }
    format->setTimeZone(zone);
    icu::UnicodeString text;
    format->format(date.unixSeconds() * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string shortTimeText(Date date) {
    // The process's zone, read once per thread: creating it costs more than the formatting.
    thread_local const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return shortTimeText(date, *zone);
}

} // namespace kestrune
