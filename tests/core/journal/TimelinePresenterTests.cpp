/*
 * Checks a presenter that keeps a presentation up to date across repeated updates. Each update
 * takes stored entries, a predicate, a window, filters and a zone, and reports whether the
 * presentation changed. The result has to equal a presentation built from nothing, whatever came
 * before. Since a presentation points at events, both the serials and the addresses matter: equal
 * events that moved count as a change, and so do new events that reuse an old address.
 */
#include "core/journal/TimelinePresenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Categories = std::optional<std::set<EventCategory>>;

constexpr double hour = 3600;
// 2021-01-01 00:00 UTC.
constexpr double newYear = 1609459200;

Event eventAt(std::string id, double seconds, EventCategory category = EventCategory::applications,
              std::string title = "Something Happened") {
    Event event;
    event.id = std::move(id);
    event.timestamp = Date(seconds);
    event.intervalStart = event.timestamp;
    event.title = std::move(title);
    event.subtitle = "Details";
    event.category = category;
    event.symbol = "circle";
    return event;
}

// What an update is given: the events, stored anew or the ones of the step before, filters and
// zone.
struct Step {
    const char* what;
    std::vector<Event> events;
    // True replaces the events and their entries, while false keeps those of the step before and
    // leaves the events member unused, so only filters or zone can differ.
    bool storedAnew;
    Categories categories;
    std::string search;
    const char* zone;
    bool changed;
};

TEST(TimelinePresenter, EachUpdatePresentsWhatBuildPresentsAndSaysWhetherItChanged) {
    // newYear is a whole number of days (18628 * 86400), so in UTC c and b fall on one day and a,
    // two hours before it, on the previous one.
    const std::vector<Event> day = {eventAt("c", newYear + 3 * hour),
                                    eventAt("b", newYear + 2 * hour, EventCategory::storage),
                                    eventAt("a", newYear - 2 * hour, EventCategory::system)};
    std::vector<Event> added = day;
    added.insert(added.begin(), eventAt("d", newYear + 4 * hour, EventCategory::networking));
    std::vector<Event> edited = added;
    // Index 2 is b, since d was inserted in front. Its new title is the only text that the search
    // for else can match.
    edited[2].title = "Something Else";

    const Categories storage = std::set<EventCategory>{EventCategory::storage};
    // The steps depend on their order, because the last member is relative to the step before. In
    // New York, five hours behind UTC, the events at +4, +3, +2 and -2 hours share one day instead
    // of two. The step with the selected category and the search after it both show b alone, but
    // the search also narrows the counts to b while the category filter does not, so that update
    // is a change.
    const std::vector<Step> steps = {
        {"first", day, true, std::nullopt, "", "UTC", true},
        {"the same stored events", day, false, std::nullopt, "", "UTC", false},
        // Whatever points into the previous storage must move on.
        {"equal events stored anew", day, true, std::nullopt, "", "UTC", true},
        {"one added on top", added, true, std::nullopt, "", "UTC", true},
        {"an event with new content", edited, true, std::nullopt, "", "UTC", true},
        {"days start elsewhere", edited, false, std::nullopt, "", "America/New_York", true},
        {"a category selected", edited, false, storage, "", "America/New_York", true},
        {"a search", edited, false, std::nullopt, "else", "America/New_York", true},
        {"the same search", edited, false, std::nullopt, "else", "America/New_York", false},
        {"nothing matches", edited, false, std::nullopt, "nowhere", "UTC", true},
        {"back to everything", added, true, std::nullopt, "", "UTC", true},
    };

    TimelinePresenter presenter;
    std::vector<Event> stored;
    std::vector<StoredEvent> entries;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.storedAnew) {
            // The previous storage is gone before the update, as in the model; the new one may
            // lie at the same addresses.
            stored = step.events;
            // Fresh serials mark the events as new even when the assignment above reused the old
            // buffer and the addresses are unchanged.
            entries = storedEvents(stored);
        }
        // A new zone object for each step means that the steps expecting no change also require an
        // equal zone in another object to count as the same.
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(step.zone));
        // No event here has this identifier, so the predicate lets everything through and the
        // result stays comparable with build, which takes no predicate.
        const auto include = [](const Event& event) { return event.id != "hidden"; };
        const bool changed =
            presenter.present(entries, include, Date(newYear - 10 * hour), Date::distantFuture(),
                              step.categories, step.search, *zone);

        EXPECT_EQ(changed, step.changed);
        // build reads the same vector that the entries point into, so both presentations can name
        // the same addresses.
        EXPECT_EQ(presenter.presentation(),
                  TimelinePresentation::build(stored, Date(newYear - 10 * hour),
                                              Date::distantFuture(), std::nullopt, step.categories,
                                              step.search, *zone));
    }
}

// A day refers to a stretch of the presentation's event list, so putting one event in front shifts
// the stretches of all later days, even of days whose own events stay the same.
TEST(TimelinePresenter, DaysReadTheirOwnEventsAfterAnUpdateMovesThem) {
    const std::vector<Event> first = {eventAt("late", newYear + 2 * hour),
                                      eventAt("early", newYear + hour),
                                      eventAt("yesterday", newYear - hour)};
    // One event ahead: every event already shown moves one position on, and the first day grows.
    std::vector<Event> second = first;
    second.insert(second.begin(), eventAt("new", newYear + 3 * hour));
    const auto daysOf = [](const TimelinePresentation& presentation) {
        std::vector<std::vector<std::string>> days;
        for (const TimelineDay& day : presentation.days) {
            days.emplace_back();
            for (const Event* event : presentation.eventsOf(day)) {
                days.back().push_back(event->id);
            }
        }
        return days;
    };

    TimelinePresenter presenter;
    // Takes everything in, so only the entries differ between the two updates. getGMT returns a
    // zone that ICU owns, which is why nothing here deletes it.
    const auto present = [&](const std::vector<StoredEvent>& entries) {
        return presenter.present(
            entries, [](const Event&) { return true; }, Date::distantPast(), Date::distantFuture(),
            std::nullopt, "", *icu::TimeZone::getGMT());
    };
    const std::vector<StoredEvent> before = storedEvents(first);
    ASSERT_TRUE(present(before));
    // These entries are a temporary and are gone when the call returns, while the events stay in
    // second. The checks below therefore read the presentation through pointers to events, not to
    // entries.
    ASSERT_TRUE(present(newestFirst(storedEvents(second), before)));

    const TimelinePresentation& shown = presenter.presentation();
    EXPECT_EQ(daysOf(shown),
              (std::vector<std::vector<std::string>>{{"new", "late", "early"}, {"yesterday"}}));
    ASSERT_EQ(shown.days.size(), 2);
    // The first day now takes up positions 0 to 2, so yesterday has to start at 3 where it was at
    // 2 before. Comparing addresses shows that the day reads the presentation's current list and
    // not a leftover one.
    EXPECT_EQ(shown.eventsOf(shown.days[1]).data(), shown.events.data() + 3);
}

TEST(TimelinePresenter, LeavesOutWhatIncludeRejectsAndClears) {
    const std::vector<Event> events = {eventAt("shown", newYear), eventAt("hidden", newYear - 1)};
    TimelinePresenter presenter;
    // clear reports a change just as an update does, and an empty presenter has nothing to change.
    EXPECT_FALSE(presenter.clear()) << "nothing shown yet";

    EXPECT_TRUE(presenter.present(
        storedEvents(events), [](const Event& event) { return event.id == "shown"; },
        Date::distantPast(), Date::distantFuture(), std::nullopt, "", *icu::TimeZone::getGMT()));
    ASSERT_EQ(presenter.presentation().events.size(), 1);
    EXPECT_EQ(presenter.presentation().applicationCount, 1) << "rejected events are not counted";

    EXPECT_TRUE(presenter.clear());
    // After clearing, counts and days have to be gone along with the events, as the comparison
    // with a default presentation covers all of them.
    EXPECT_EQ(presenter.presentation(), TimelinePresentation());
}

// Serials alone cannot decide that nothing changed: the second update brings the same serial for
// the shown event at another address, and keeping the old pointers would leave the presentation
// tied to storage its owner may free.
TEST(TimelinePresenter, NamesTheEventsWhereTheLastUpdateStoresThem) {
    const std::vector<Event> first = {eventAt("late", newYear + hour), eventAt("early", newYear)};
    const std::vector<Event> copy = first;
    TimelinePresenter presenter;
    const auto present = [&](const std::vector<StoredEvent>& entries) {
        return presenter.present(
            entries, [](const Event& event) { return event.id != "early"; }, Date::distantPast(),
            Date::distantFuture(), std::nullopt, "", *icu::TimeZone::getGMT());
    };
    // Kept in a variable because the next list takes its serials from it.
    const std::vector<StoredEvent> before = storedEvents(first);
    ASSERT_TRUE(present(before));
    EXPECT_EQ(presenter.presentation().events, std::vector<const Event*>{&first[0]});
    // Equal events in other storage, kept under their serials: the presentation moves there.
    const std::vector<StoredEvent> after = newestFirst(storedEvents(copy), before);
    EXPECT_TRUE(present(after));
    EXPECT_EQ(presenter.presentation().events, std::vector<const Event*>{&copy[0]});
    // The same entries a second time bring neither new serials nor new addresses, so nothing
    // changes.
    EXPECT_FALSE(present(after));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
