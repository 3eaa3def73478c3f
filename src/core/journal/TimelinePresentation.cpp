#include "core/journal/TimelinePresentation.h"

#include "core/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <unicode/gregocal.h>

namespace kestrune {

namespace {

// The counter field of a category, for reading and for counting.
template <class Presentation> auto& counter(Presentation& presentation, EventCategory category) {
    switch (category) {
    case EventCategory::applications:
        return presentation.applicationCount;
    case EventCategory::background:
        return presentation.backgroundCount;
    case EventCategory::storage:
        return presentation.storageCount;
    case EventCategory::system:
        return presentation.systemCount;
    case EventCategory::networking:
        return presentation.networkingCount;
    case EventCategory::files:
        return presentation.fileCount;
    case EventCategory::downloads:
        return presentation.downloadCount;
    case EventCategory::clipboard:
        return presentation.clipboardCount;
    }
    return presentation.applicationCount;
}

// Gives the start of the day of a date, reusing one calendar for a whole build.
class DayStarts {
public:
    explicit DayStarts(const icu::TimeZone& zone) {
        UErrorCode status = U_ZERO_ERROR;
        auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
        if (U_SUCCESS(status)) {
            // A midnight skipped by a clock change resolves to the first instant after the gap,
            // which is when that day really began; a midnight that a clock change repeats
            // resolves to its first occurrence, not to the later one ICU picks by default.
            calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
            calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
            calendar_ = std::move(calendar);
        }
    }

    // A date the calendar cannot represent comes back unchanged.
    Date startOfDay(Date date) {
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

private:
    std::unique_ptr<icu::Calendar> calendar_;
};

bool matchesSearch(const Event& event, std::string_view search) {
    std::string text = event.displayTitle();
    text += ' ';
    text += event.displaySubtitle();
    text += ' ';
    if (event.path) {
        text += *event.path;
    }
    text += ' ';
    if (event.memory && event.memory->text) {
        text += *event.memory->text;
    }
    text += ' ';
    if (event.memory && event.memory->appName) {
        text += *event.memory->appName;
    }
    return Text::containsCaseInsensitive(text, search);
}

bool passesCategories(EventCategory eventCategory, std::optional<EventCategory> category,
                      const std::optional<std::set<EventCategory>>& categories) {
    if (categories) {
        return categories->contains(eventCategory);
    }
    return !category || *category == eventCategory;
}

} // namespace

TimelinePresentation
TimelinePresentation::build(const std::vector<Event>& from, Date after, Date through,
                            std::optional<EventCategory> category,
                            const std::optional<std::set<EventCategory>>& categories,
                            std::string_view search, const icu::TimeZone& timeZone) {
    TimelinePresentation presentation;
    DayStarts days(timeZone);
    for (const Event& event : from) {
        if (!(event.timestamp > after && event.timestamp <= through)) {
            continue;
        }
        if (!search.empty() && !matchesSearch(event, search)) {
            continue;
        }
        ++counter(presentation, event.category);
        if (!passesCategories(event.category, category, categories)) {
            continue;
        }
        presentation.events.push_back(event);
        const Date day = days.startOfDay(event.timestamp);
        if (!presentation.days.empty() && presentation.days.back().id == day) {
            presentation.days.back().events.push_back(event);
        } else {
            presentation.days.push_back(TimelineDay{day, {event}});
        }
    }
    return presentation;
}

TimelinePresentation TimelinePresentation::build(
    const std::vector<Event>& from, Date after, Date through, std::optional<EventCategory> category,
    const std::optional<std::set<EventCategory>>& categories, std::string_view search) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return build(from, after, through, category, categories, search, *zone);
}

std::vector<Event> TimelinePresentation::newestFirst(std::vector<Event> events) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.timestamp != b.timestamp) {
            return a.timestamp > b.timestamp;
        }
        return Text::codePointLess(a.id, b.id);
    });
    return events;
}

std::int64_t TimelinePresentation::count(EventCategory category) const {
    return counter(*this, category);
}

} // namespace kestrune
