/*
 * Checks how a list of events becomes a presentation: the events inside a time window that pass
 * search and category filters, counts per category, and groups by local day. The counts are taken
 * after the window and the search but before the category filters. Days follow a time zone, either
 * one passed in or the current one of the process, which a helper object replaces for the length
 * of a test. The day tests use clock changes for which midnight is missing or comes twice.
 * Building keeps the order it is given, and sorting newest first is a separate step.
 */
#include "core/journal/TimelinePresentation.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include <unicode/timezone.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Makes `id` the process's current time zone for the lifetime of the object.
class CurrentTimeZone {
public:
    // createDefault returns a copy that the caller owns, so the old zone survives the replacement.
    // adoptDefault takes ownership of the new one. ICU answers an unknown name with a zone at GMT
    // rather than null, so a misspelled id would go unnoticed here.
    explicit CurrentTimeZone(const char* id) : previous_(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
    }
    // release() hands the saved zone over to ICU, and without it the zone would be deleted twice.
    // The default belongs to the whole process, so nested objects have to end in reverse order,
    // and code on other threads sees the change as well.
    ~CurrentTimeZone() { icu::TimeZone::adoptDefault(previous_.release()); }
    CurrentTimeZone(const CurrentTimeZone&) = delete;
    CurrentTimeZone& operator=(const CurrentTimeZone&) = delete;

private:
    std::unique_ptr<icu::TimeZone> previous_;
};

Event eventAt(std::string id, double seconds, EventCategory category,
              std::string title = "Something Happened") {
    Event event;
    event.id = std::move(id);
    event.timestamp = Date(seconds);
    event.intervalStart = Date(seconds);
    event.title = std::move(title);
    event.subtitle = "Details";
    event.category = category;
    event.symbol = "circle";
    return event;
}

// A presentation holds pointers to events while the input holds the events themselves, hence the
// two overloads.
std::vector<std::string> idsOf(std::span<const Event* const> events) {
    std::vector<std::string> ids;
    for (const Event* event : events) {
        ids.push_back(event->id);
    }
    return ids;
}

std::vector<std::string> idsOf(const std::vector<Event>& events) {
    std::vector<std::string> ids;
    for (const Event& event : events) {
        ids.push_back(event.id);
    }
    return ids;
}

using Ids = std::vector<std::string>;
using Categories = std::optional<std::set<EventCategory>>;

// One event per category at times 10..80, newest first, plus one outside the window on each side.
std::vector<Event> history() {
    // The events outside the window, at 101 and at 0, are both storage events, so letting either
    // of them in would raise the storage count from 1 to 2.
    std::vector<Event> events = {eventAt("late", 101, EventCategory::storage)};
    double time = 80;
    for (auto it = allEventCategories.rbegin(); it != allEventCategories.rend(); ++it) {
        events.push_back(eventAt(std::string(toRaw(*it)), time, *it));
        // Eight categories take the times 80 down to 10. A ninth would land on 0, which the window
        // leaves out, so the starting time has to grow with the list.
        time -= 10;
    }
    events.push_back(eventAt("boundary", 0, EventCategory::storage));
    return events;
}

TEST(TimelinePresentation, EmptyPresentationHasNothing) {
    const TimelinePresentation empty;
    EXPECT_TRUE(empty.events.empty());
    EXPECT_TRUE(empty.days.empty());
    // Asks for each category in turn, so a count without a zero default would show.
    for (EventCategory category : allEventCategories) {
        EXPECT_EQ(empty.count(category), 0);
    }
}

// The event at 100 is kept and the one at 0 is not, so two windows that meet at one instant do not
// both show an event at that instant.
TEST(TimelinePresentation, WindowExcludesItsStartAndIncludesItsEnd) {
    CurrentTimeZone zone("UTC");
    const std::vector<Event> events = {eventAt("end", 100, EventCategory::system),
                                       eventAt("inside", 50, EventCategory::system),
                                       eventAt("start", 0, EventCategory::system)};
    const auto presentation =
        TimelinePresentation::build(events, Date(0), Date(100), std::nullopt, std::nullopt, "");
    EXPECT_EQ(idsOf(presentation.events), (Ids{"end", "inside"}));
    EXPECT_EQ(presentation.systemCount, 2);
}

TEST(TimelinePresentation, CategoryFiltersApplyAfterCounting) {
    CurrentTimeZone zone("UTC");
    // The categories' raw values in the order history() lists them, which is allEventCategories
    // backwards.
    const Ids everyCategory = {"Clipboard",    "Downloads", "Recent Files",     "Networking",
                               "Mac Activity", "Storage",   "Background items", "Applications"};
    struct Case {
        const char* name;
        std::optional<EventCategory> category;
        Categories categories;
        Ids shown;
    };
    // A selection that is present decides alone, even when it is empty: an empty set shows
    // nothing, whereas nullopt leaves the choice to the single category, or shows everything if
    // that is absent too.
    const Case cases[] = {
        {"no filter", std::nullopt, std::nullopt, everyCategory},
        {"one category", EventCategory::storage, std::nullopt, {"Storage"}},
        {"empty selection", std::nullopt, std::set<EventCategory>{}, {}},
        {"empty selection wins over the category",
         EventCategory::storage,
         std::set<EventCategory>{},
         {}},
        {"selection wins over the category",
         EventCategory::storage,
         std::set<EventCategory>{EventCategory::applications, EventCategory::background},
         {"Background items", "Applications"}},
    };
    const std::vector<Event> events = history();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto presentation = TimelinePresentation::build(events, Date(0), Date(100),
                                                              c.category, c.categories, "");
        EXPECT_EQ(idsOf(presentation.events), c.shown);
        // A day exists only through its events, so the list of days is empty exactly when no event
        // is shown.
        EXPECT_EQ(presentation.days.empty(), c.shown.empty());
        // Every category has one event inside the window, whatever the selection.
        for (EventCategory category : allEventCategories) {
            EXPECT_EQ(presentation.count(category), 1) << toRaw(category);
        }
    }
}

TEST(TimelinePresentation, SearchMatchesDisplayTextsPathAndMemoryIgnoringCase) {
    CurrentTimeZone zone("UTC");
    // Each event carries its distinctive word in a different place: a title, a path, a memory's
    // application name and text, and a title again. All four share the subtitle, which is why
    // searching for details finds them all.
    Event titled = eventAt("titled", 40, EventCategory::applications, "Xcode Installed");
    Event pathed = eventAt("pathed", 30, EventCategory::storage);
    pathed.path = "/Users/someone/Projects";
    Event remembered = eventAt("remembered", 20, EventCategory::files);
    remembered.memory = MemoryRecord{};
    remembered.memory->appName = "Preview";
    remembered.memory->text = "quarterly report";
    Event gap = eventAt("gap", 10, EventCategory::system, "Captures Resumed");
    const std::vector<Event> events = {titled, pathed, remembered, gap};

    struct Case {
        std::string search;
        Ids found;
    };
    // Letter case is ignored but accents are not, so Xcodé finds nothing. Spaces are part of a
    // search that has other text: " xcode" fails because no space comes before Xcode in the title.
    // A single space finds everything, and each title does contain one.
    const Case cases[] = {
        {"", {"titled", "pathed", "remembered", "gap"}},
        {" ", {"titled", "pathed", "remembered", "gap"}},
        {"xcode", {"titled"}},
        {"INSTALLED", {"titled"}},
        {"details", {"titled", "pathed", "remembered", "gap"}},
        {"projects", {"pathed"}},
        {"preview", {"remembered"}},
        {"Quarterly", {"remembered"}},
        {" xcode", {}},
        {"Xcodé", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("“" + c.search + "”");
        const auto presentation = TimelinePresentation::build(events, Date(0), Date(100),
                                                              std::nullopt, std::nullopt, c.search);
        EXPECT_EQ(idsOf(presentation.events), c.found);
        // The four events belong to these four categories, one each, so the sum covers every event
        // the search can let through.
        const auto total = presentation.applicationCount + presentation.storageCount +
                           presentation.fileCount + presentation.systemCount;
        EXPECT_EQ(total, static_cast<std::int64_t>(c.found.size()))
            << "events that fail the search are not counted";
    }
}

// Seconds since 2001 of a Unix time, so the day tests can quote Unix times.
double fromUnix(double unixSeconds) {
    return Date::fromUnix(unixSeconds).secondsSince2001;
}

// Pairs the start of each day, as a Unix time, with the identifiers of its events. Reading them
// through eventsOf also checks that each day refers to its own part of the event list.
std::vector<std::pair<double, Ids>> daysOf(const TimelinePresentation& presentation) {
    std::vector<std::pair<double, Ids>> days;
    for (const TimelineDay& day : presentation.days) {
        days.emplace_back(day.id.unixSeconds(), idsOf(presentation.eventsOf(day)));
    }
    return days;
}

TEST(TimelinePresentation, GroupsEventsByLocalDayInTheGivenOrder) {
    // Has to exist before build is called, since no zone is passed and the current one then
    // decides where days begin.
    CurrentTimeZone zone("Europe/Berlin");
    // 2024-03-01 00:01 and 2024-02-29 23:59 and 08:00 in Berlin (UTC+1).
    const std::vector<Event> events = {
        eventAt("after midnight", fromUnix(1709247660), EventCategory::system),
        eventAt("before midnight", fromUnix(1709247540), EventCategory::system),
        eventAt("morning", fromUnix(1709190000), EventCategory::storage)};
    const auto presentation = TimelinePresentation::build(
        events, Date::distantPast(), Date::distantFuture(), std::nullopt, std::nullopt, "");
    // Midnight in Berlin is 1709247600, which is 23:00 UTC, and the day before starts 86400
    // seconds earlier at 1709161200. In UTC all three events would fall on February 29, so
    // grouping by UTC days would give one group instead of two.
    const std::vector<std::pair<double, Ids>> expected = {
        {1709247600, {"after midnight"}},
        {1709161200, {"before midnight", "morning"}},
    };
    EXPECT_EQ(daysOf(presentation), expected);
    EXPECT_EQ(presentation.events.size(), 3u);
}

TEST(TimelinePresentation, DayWhoseMidnightWasSkippedStartsAfterTheClockChange) {
    // In São Paulo the clocks went from 2018-11-04 00:00 straight to 01:00.
    CurrentTimeZone zone("America/Sao_Paulo");
    const std::vector<Event> events = {
        eventAt("noon", fromUnix(1541332800), EventCategory::system),          // 11-04 10:00 −02
        eventAt("first instant", fromUnix(1541300400), EventCategory::system), // 11-04 01:00 −02
        eventAt("day before", fromUnix(1541300340), EventCategory::system),    // 11-03 23:59 −03
    };
    const auto presentation = TimelinePresentation::build(
        events, Date::distantPast(), Date::distantFuture(), std::nullopt, std::nullopt, "");
    // The day starts at 1541300400, its first existing instant, 01:00 at UTC-2. Going back one
    // more hour to a midnight that did not exist gives 1541296800, which is still 23:00 of the day
    // before. The earlier day has an ordinary midnight, 86400 seconds before.
    const std::vector<std::pair<double, Ids>> expected = {
        {1541300400, {"noon", "first instant"}},
        {1541214000, {"day before"}},
    };
    EXPECT_EQ(daysOf(presentation), expected);
}

TEST(TimelinePresentation, DayWhoseMidnightCameTwiceStartsAtTheFirstOne) {
    // In Havana the clocks went from 2023-11-05 01:00 back to 00:00, so that day began twice.
    CurrentTimeZone zone("America/Havana");
    const std::vector<Event> events = {
        eventAt("second hour", fromUnix(1699162200), EventCategory::system), // 11-05 00:30 −05
        eventAt("first hour", fromUnix(1699158600), EventCategory::system),  // 11-05 00:30 −04
        eventAt("day before", fromUnix(1699156740), EventCategory::system),  // 11-04 23:59 −04
    };
    const auto presentation = TimelinePresentation::build(
        events, Date::distantPast(), Date::distantFuture(), std::nullopt, std::nullopt, "");
    // The first midnight, at UTC-4, is 1699156800 and the second, at UTC-5, is 1699160400.
    // Starting the day at the second would put the event at 1699158600 before its own day. Both
    // events read 00:30 on the clock yet are an hour apart, and they share one group.
    const std::vector<std::pair<double, Ids>> expected = {
        {1699156800, {"second hour", "first hour"}},
        {1699070400, {"day before"}},
    };
    EXPECT_EQ(daysOf(presentation), expected);
}

// A new day begins whenever an event's day differs from that of the event before it, without a
// look further back. The events a and c lie on the same date but b, two days later, stands between
// them, so that date appears twice. A caller that wants each day once has to sort first.
TEST(TimelinePresentation, UnsortedInputKeepsItsOrderAndRepeatsADay) {
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    const std::vector<Event> events = {eventAt("a", 100, EventCategory::system),
                                       eventAt("b", 200000, EventCategory::system),
                                       eventAt("c", 200, EventCategory::system)};
    // Passes the zone itself, so the current zone of the process does not matter here.
    const auto presentation = TimelinePresentation::build(
        events, Date::distantPast(), Date::distantFuture(), std::nullopt, std::nullopt, "", *utc);
    EXPECT_EQ(idsOf(presentation.events), (Ids{"a", "b", "c"}));
    // Event times count from the start of 2001, and adding the offset turns them into Unix time.
    // 200000 seconds is past two full days, so the day of b starts at 2 * 86400 = 172800.
    const std::vector<std::pair<double, Ids>> expected = {
        {Date::unixEpochOffset, {"a"}},
        {Date::unixEpochOffset + 172800, {"b"}},
        {Date::unixEpochOffset, {"c"}},
    };
    EXPECT_EQ(daysOf(presentation), expected);
}

TEST(TimelinePresentation, NewestFirstOrdersByTimeThenIdentifier) {
    const std::vector<Event> events = {
        eventAt("b", 10, EventCategory::system), eventAt("old", 5, EventCategory::system),
        eventAt("a", 10, EventCategory::system), eventAt("new", 20, EventCategory::system),
        eventAt("B", 10, EventCategory::system), eventAt("a", 10, EventCategory::storage)};
    const std::vector<Event> sorted = TimelinePresentation::newestFirst(events);
    // At time 10 the identifiers run in ascending order with capitals ahead of small letters, so B
    // comes before a. A comparison that ignored case would put it beside b.
    EXPECT_EQ(idsOf(sorted), (Ids{"new", "B", "a", "a", "b", "old"}));
    EXPECT_EQ(sorted[2].category, EventCategory::system) << "equal keys keep their given order";
    EXPECT_EQ(sorted[3].category, EventCategory::storage);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
