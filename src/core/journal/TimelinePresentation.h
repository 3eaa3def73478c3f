#pragma once

#include "core/journal/Event.h"
#include "core/journal/EventCategory.h"
#include "core/platform/Date.h"
#include "core/platform/FunctionRef.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include <unicode/timezone.h>

namespace kestrune {

// One calendar day of the timeline: a run of the presentation's events, which it refers to by
// position rather than holding copies of them (an event is kilobytes).
struct TimelineDay {
    // The first instant of the day; also the day's identity.
    Date id;
    // The day's events are `count` events of the presentation from position `first` on.
    std::size_t first = 0;
    std::size_t count = 0;

    friend bool operator==(const TimelineDay&, const TimelineDay&) = default;
};

// What the timeline shows for one time window, category selection and search text: the matching
// events, grouped into days, and per category the number of events that match the window and the
// search before the category selection applies. Derived, never persisted; the default value is
// the empty presentation. It names the events where they are stored instead of copying them (a
// history holds tens of thousands of events of kilobytes each), so it is valid while that storage
// is; equal presentations name the same stored events.
struct TimelinePresentation {
    // Every event that passed all filters, in the given order.
    std::vector<const Event*> events;
    // The same events grouped into days: runs that follow each other and cover `events` in order.
    std::vector<TimelineDay> days;
    std::int64_t applicationCount = 0;
    std::int64_t backgroundCount = 0;
    std::int64_t storageCount = 0;
    std::int64_t systemCount = 0;
    std::int64_t networkingCount = 0;
    std::int64_t fileCount = 0;
    std::int64_t downloadCount = 0;
    std::int64_t clipboardCount = 0;

    // Walks `from` once, keeping its order (pass it through newestFirst first); the result names
    // the events of `from`:
    // - the window holds events strictly after `after` and at or before `through`;
    // - a non-empty `search` must occur, ignoring case, in the display title, display subtitle,
    //   path, memory text and memory application name joined by single spaces; it is not trimmed;
    // - `categories`, when given, selects the events of its categories (an empty set selects
    //   none) and `category` is then ignored; otherwise `category`, when given, selects one;
    // - days start at local midnight in `timeZone` (the first instant after a midnight that a
    //   clock change skips, the first of two midnights that one repeats). An event joins the last
    //   day when it belongs to it, else starts a new one, so unsorted input can list a day twice.
    static TimelinePresentation build(const std::vector<Event>& from, Date after, Date through,
                                      std::optional<EventCategory> category,
                                      const std::optional<std::set<EventCategory>>& categories,
                                      std::string_view search, const icu::TimeZone& timeZone);
    // The same in the current time zone.
    static TimelinePresentation build(const std::vector<Event>& from, Date after, Date through,
                                      std::optional<EventCategory> category,
                                      const std::optional<std::set<EventCategory>>& categories,
                                      std::string_view search);
    // The same over the events of `from` that `include` accepts, without copying the others
    // first: the rest are neither counted nor shown.
    static TimelinePresentation build(const std::vector<Event>& from,
                                      FunctionRef<bool(const Event&)> include, Date after,
                                      Date through, std::optional<EventCategory> category,
                                      const std::optional<std::set<EventCategory>>& categories,
                                      std::string_view search);

    // The result would name events that are gone at once.
    static TimelinePresentation build(std::vector<Event>&&, Date, Date,
                                      std::optional<EventCategory>,
                                      const std::optional<std::set<EventCategory>>&,
                                      std::string_view, const icu::TimeZone&) = delete;
    static TimelinePresentation build(std::vector<Event>&&, Date, Date,
                                      std::optional<EventCategory>,
                                      const std::optional<std::set<EventCategory>>&,
                                      std::string_view) = delete;

    // Whether build() keeps the event before any category selection: inside the window and
    // matching the search.
    static bool keeps(const Event& event, Date after, Date through, std::string_view search);
    // Whether the event's search source (see eventSearchSource) contains `search`, ignoring case.
    static bool matchesSearch(const Event& event, std::string_view search);

    // The events sorted newest first; equal times by identifier in ascending text order; equal
    // in both keep their order.
    static std::vector<Event> newestFirst(std::vector<Event> events);
    // The order of newestFirst: whether `a` comes before `b`.
    static bool isNewer(const Event& a, const Event& b);

    // Whether an event of `eventCategory` is shown under the selection build() takes.
    static bool selects(EventCategory eventCategory, std::optional<EventCategory> category,
                        const std::optional<std::set<EventCategory>>& categories);
    // Counts one more event of `category`.
    void countEvent(EventCategory category);

    // The counter of one category.
    std::int64_t count(EventCategory category) const;

    // The events of one of its days, in the given order.
    std::span<const Event* const> eventsOf(const TimelineDay& day) const;
    // Puts the last of `events` into the day that starts at `day`: the last day when it is that
    // one, else a new one.
    void groupLast(Date day);

    friend bool operator==(const TimelinePresentation&, const TimelinePresentation&) = default;

private:
    static TimelinePresentation buildKept(const std::vector<Event>& from,
                                          FunctionRef<bool(const Event&)> include, Date after,
                                          Date through, std::optional<EventCategory> category,
                                          const std::optional<std::set<EventCategory>>& categories,
                                          std::string_view search, const icu::TimeZone& timeZone);
};

} // namespace kestrune
