#include "core/journal/TimelinePresenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>

namespace kestrune {
namespace {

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

// What an update is given: the events (stored anew at each step unless kept), filters and zone.
struct Step {
    const char* what;
    std::vector<Event> events;
    Categories categories;
    std::string search;
    const char* zone;
    bool changed;
};

TEST(TimelinePresenter, EachUpdatePresentsWhatBuildPresentsAndSaysWhetherItChanged) {
    const std::vector<Event> day = {eventAt("c", newYear + 3 * hour),
                                    eventAt("b", newYear + 2 * hour, EventCategory::storage),
                                    eventAt("a", newYear - 2 * hour, EventCategory::system)};
    std::vector<Event> added = day;
    added.insert(added.begin(), eventAt("d", newYear + 4 * hour, EventCategory::networking));
    std::vector<Event> edited = added;
    edited[2].title = "Something Else";

    const Categories storage = std::set<EventCategory>{EventCategory::storage};
    const std::vector<Step> steps = {
        {"first", day, std::nullopt, "", "UTC", true},
        {"equal events stored anew", day, std::nullopt, "", "UTC", false},
        {"one added on top", added, std::nullopt, "", "UTC", true},
        {"an event with new content", edited, std::nullopt, "", "UTC", true},
        {"days start elsewhere", edited, std::nullopt, "", "America/New_York", true},
        {"a category selected", edited, storage, "", "America/New_York", true},
        {"a search", edited, std::nullopt, "else", "America/New_York", true},
        {"the same search", edited, std::nullopt, "else", "America/New_York", false},
        {"nothing matches", edited, std::nullopt, "nowhere", "UTC", true},
        {"back to everything", added, std::nullopt, "", "UTC", true},
    };

    TimelinePresenter presenter;
    std::vector<Event> stored;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The previous storage is gone before the update, as in the model.
        stored = step.events;
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(step.zone));
        const auto include = [](const Event& event) { return event.id != "hidden"; };
        const bool changed =
            presenter.present(storedEvents(stored), include, Date(newYear - 10 * hour),
                              Date::distantFuture(), step.categories, step.search, *zone);

        EXPECT_EQ(changed, step.changed);
        EXPECT_EQ(presenter.presentation(),
                  TimelinePresentation::build(stored, Date(newYear - 10 * hour),
                                              Date::distantFuture(), std::nullopt, step.categories,
                                              step.search, *zone));
    }
}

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
            for (const Event& event : presentation.eventsOf(day)) {
                days.back().push_back(event.id);
            }
        }
        return days;
    };

    TimelinePresenter presenter;
    const auto present = [&](const std::vector<StoredEvent>& entries) {
        return presenter.present(
            entries, [](const Event&) { return true; }, Date::distantPast(), Date::distantFuture(),
            std::nullopt, "", *icu::TimeZone::getGMT());
    };
    const std::vector<StoredEvent> before = storedEvents(first);
    ASSERT_TRUE(present(before));
    // The kept events keep their serials, so the presenter moves them instead of copying.
    ASSERT_TRUE(present(newestFirst(storedEvents(second), before)));

    const TimelinePresentation& shown = presenter.presentation();
    EXPECT_EQ(daysOf(shown),
              (std::vector<std::vector<std::string>>{{"new", "late", "early"}, {"yesterday"}}));
    ASSERT_EQ(shown.days.size(), 2);
    EXPECT_EQ(shown.eventsOf(shown.days[1]).data(), &shown.events[3]);
}

TEST(TimelinePresenter, LeavesOutWhatIncludeRejectsAndClears) {
    const std::vector<Event> events = {eventAt("shown", newYear), eventAt("hidden", newYear - 1)};
    TimelinePresenter presenter;
    EXPECT_FALSE(presenter.clear()) << "nothing shown yet";

    EXPECT_TRUE(presenter.present(
        storedEvents(events), [](const Event& event) { return event.id == "shown"; },
        Date::distantPast(), Date::distantFuture(), std::nullopt, "", *icu::TimeZone::getGMT()));
    ASSERT_EQ(presenter.presentation().events.size(), 1);
    EXPECT_EQ(presenter.presentation().applicationCount, 1) << "rejected events are not counted";

    EXPECT_TRUE(presenter.clear());
    EXPECT_EQ(presenter.presentation(), TimelinePresentation());
    EXPECT_TRUE(presenter.sources().empty());
}

TEST(TimelinePresenter, SourcesFollowTheStorageOfTheLastUpdateAlsoWhenNothingChanged) {
    const std::vector<Event> first = {eventAt("late", newYear + hour), eventAt("early", newYear)};
    const std::vector<Event> copy = first;
    TimelinePresenter presenter;
    const auto present = [&](const std::vector<StoredEvent>& entries) {
        return presenter.present(
            entries, [](const Event& event) { return event.id != "early"; }, Date::distantPast(),
            Date::distantFuture(), std::nullopt, "", *icu::TimeZone::getGMT());
    };
    const std::vector<StoredEvent> before = storedEvents(first);
    ASSERT_TRUE(present(before));
    EXPECT_EQ(presenter.sources(), std::vector<const Event*>{&first[0]});
    // Equal events in other storage: the presentation stays, its sources move there.
    EXPECT_FALSE(present(newestFirst(storedEvents(copy), before)));
    EXPECT_EQ(presenter.sources(), std::vector<const Event*>{&copy[0]});
}

} // namespace
} // namespace kestrune
