/*
 * Filters events by time window, search text and category, and builds the view of what is left:
 * pointers to the events, runs of days and counts per category. The build() overloads lead to
 * buildKept(), which makes one pass and takes each event through keeps(), countEvent(), selects()
 * and groupLast() until a filter turns it down. The pointers lead into the caller's vector, which
 * must outlive the result unchanged. isNewer() gives the order in which each day forms a single
 * run.
 */
#include "core/journal/TimelinePresentation.h"

#include "core/journal/EventSearchTexts.h"

#include "core/platform/LocalDay.h"
#include "core/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace kestrune {

namespace {

// The counter field of a category, for reading and for counting.
template <class Presentation> auto& counter(Presentation& presentation, EventCategory category) {
    // Presentation is deduced as const or not, so count() gets a read-only reference and
    // countEvent() one it can increment.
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
    // Reached only by a value that is none of the enumerators above; it counts as an application.
    return presentation.applicationCount;
}

} // namespace

TimelinePresentation
TimelinePresentation::build(const std::vector<Event>& from, Date after, Date through,
                            std::optional<EventCategory> category,
                            const std::optional<std::set<EventCategory>>& categories,
                            std::string_view search, const icu::TimeZone& timeZone) {
    return buildKept(
        from, [](const Event&) { return true; }, after, through, category, categories, search,
        timeZone);
}

TimelinePresentation
TimelinePresentation::build(const std::vector<Event>& from, FunctionRef<bool(const Event&)> include,
                            Date after, Date through, std::optional<EventCategory> category,
                            const std::optional<std::set<EventCategory>>& categories,
                            std::string_view search) {
    // createDefault() hands ownership of a new zone to its caller; the pointer keeps it alive
    // through the call and then frees it.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return buildKept(from, include, after, through, category, categories, search, *zone);
}

bool TimelinePresentation::matchesSearch(const Event& event, std::string_view search) {
    return Text::containsCaseInsensitive(eventSearchSource(event), search);
}

bool TimelinePresentation::keeps(const Event& event, Date after, Date through,
                                 std::string_view search) {
    // Windows laid end to end share no event: from 100 to 200, an event at 100 is out and one at
    // 200 is in. The time checks run first and spare events outside the window the text search.
    return event.timestamp > after && event.timestamp <= through &&
           (search.empty() || matchesSearch(event, search));
}

TimelinePresentation
TimelinePresentation::buildKept(const std::vector<Event>& from,
                                FunctionRef<bool(const Event&)> include, Date after, Date through,
                                std::optional<EventCategory> category,
                                const std::optional<std::set<EventCategory>>& categories,
                                std::string_view search, const icu::TimeZone& timeZone) {
    TimelinePresentation presentation;
    DayStarts days(timeZone);
    for (const Event& event : from) {
        if (!include(event) || !keeps(event, after, through, search)) {
            continue;
        }
        // Comes before the category selection, so unselected categories keep their counts: with
        // only storage selected, a files event raises fileCount but is not listed.
        presentation.countEvent(event.category);
        if (!selects(event.category, category, categories)) {
            continue;
        }
        // Must come before groupLast(), which derives a new day's position from the size of
        // events.
        presentation.events.push_back(&event);
        presentation.groupLast(days.startOfDay(event.timestamp));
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
    std::stable_sort(events.begin(), events.end(), isNewer);
    return events;
}

bool TimelinePresentation::isNewer(const Event& a, const Event& b) {
    // Two events equal in time and ID give false both ways round, as the sort requires of a strict
    // order.
    if (a.timestamp != b.timestamp) {
        return a.timestamp > b.timestamp;
    }
    return Text::codePointLess(a.id, b.id);
}

bool TimelinePresentation::selects(EventCategory eventCategory,
                                   std::optional<EventCategory> category,
                                   const std::optional<std::set<EventCategory>>& categories) {
    if (categories) {
        return categories->contains(eventCategory);
    }
    return !category || *category == eventCategory;
}

void TimelinePresentation::countEvent(EventCategory category) {
    ++counter(*this, category);
}

std::int64_t TimelinePresentation::count(EventCategory category) const {
    return counter(*this, category);
}

std::span<const Event* const> TimelinePresentation::eventsOf(const TimelineDay& day) const {
    // The day must be one of this presentation's own, as subspan() needs its range to lie inside
    // events. The span dangles once that vector reallocates or is destroyed.
    return std::span<const Event* const>(events).subspan(day.first, day.count);
}

void TimelinePresentation::groupLast(Date day) {
    // Looking at the last day is enough for sorted input. Events on days D2, D2, D1 give the runs
    // {D2, 0, 2} and {D1, 2, 1}.
    if (!days.empty() && days.back().id == day) {
        ++days.back().count;
    } else {
        // The position is that of the event just added; with no event in the list the subtraction
        // would wrap around.
        days.push_back(TimelineDay{day, events.size() - 1, 1});
    }
}

} // namespace kestrune
