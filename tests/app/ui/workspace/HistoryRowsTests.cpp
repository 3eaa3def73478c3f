/*
 * Checks, without showing a widget, the functions that turn a timeline presentation into what a
 * history pane shows: its flat list of header and event rows, the target of a selection step, the
 * pane's state, its header control and its summary. Most tests walk a table of cases, so a new
 * rule usually needs only another row. The tests on rows and selection share one fixture of four
 * events on two days. The text tests change the locale that Text holds for the whole process, so
 * each saves it first and puts it back at its end.
 */
#include "app/ui/workspace/HistoryPaneState.h"
#include "app/ui/workspace/HistoryRows.h"
#include "app/ui/workspace/HistorySelection.h"
#include "core/platform/Text.h"

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The title repeats the id, so a test needs only one name for an event.
Event event(std::string id, double seconds) {
    Event made;
    made.id = std::move(id);
    made.timestamp = Date(seconds);
    made.title = made.id;
    return made;
}

// Two days: "a", "b" on the later one and "c", "d" on the earlier one.
TimelinePresentation twoDays() {
    // Static because the presentation holds pointers into this vector: a local one would be gone
    // when the function returns. The times agree with the days below: 200'000 and 190'000 lie at
    // or after 172'800, while 100'000 and 90'000 lie between 86'400 and 172'800.
    static const std::vector<Event> stored = {event("a", 200'000), event("b", 190'000),
                                              event("c", 100'000), event("d", 90'000)};
    TimelinePresentation presentation;
    presentation.events = {&stored[0], &stored[1], &stored[2], &stored[3]};
    presentation.days = {TimelineDay{Date(172'800), 0, 2}, TimelineDay{Date(86'400), 2, 2}};
    return presentation;
}

// Turns rows into strings that a case can list. A header row carries no event, so isHeader() has
// to be asked before the event is read.
std::vector<std::string> describe(const HistoryRows& flat) {
    std::vector<std::string> rows;
    for (const HistoryRow& row : flat.rows) {
        rows.push_back(row.isHeader() ? "day " + std::to_string(row.dayCount) : row.event->id);
    }
    return rows;
}

TEST(HistoryRowsTest, FlattensDaysIntoHeadersAndVisibleEvents) {
    const TimelinePresentation presentation = twoDays();
    const struct {
        std::set<std::string> hidden;
        std::vector<std::string> rows;
    } cases[] = {
        {{}, {"day 2", "a", "b", "day 2", "c", "d"}},
        {{"b"}, {"day 1", "a", "day 2", "c", "d"}},
        // A day without visible events has no header.
        {{"a", "b"}, {"day 2", "c", "d"}},
        {{"a", "b", "c", "d"}, {}},
    };
    for (const auto& entry : cases) {
        const auto include = [&](const Event& shown) { return !entry.hidden.contains(shown.id); };
        const HistoryRows flat = flattenHistory(presentation, include);
        EXPECT_EQ(describe(flat), entry.rows);
        // Holds because every hidden id is one of the four stored events: hiding "b" leaves three
        // visible, and 3 + 1 is 4.
        EXPECT_EQ(flat.visibleEvents.size() + entry.hidden.size(), 4U);
        for (const Event* visible : flat.visibleEvents) {
            const int row = flat.rowOf(visible->id);
            // Stops before the cast below, which would turn -1 for an unknown id into a huge
            // index.
            ASSERT_GE(row, 0);
            EXPECT_EQ(flat.rows[static_cast<std::size_t>(row)].event->id, visible->id);
        }
    }
}

// Compares addresses, not contents. Rows 0 and 3 are the day headers, so events[0] is found at row
// 1 and events[2] at row 4, while visibleEvents leaves headers out and has events[2] at 2.
TEST(HistoryRowsTest, RowsPointAtTheStoredEventsWithoutCopies) {
    const TimelinePresentation presentation = twoDays();
    const HistoryRows flat = flattenHistory(presentation, [](const Event&) { return true; });
    EXPECT_EQ(flat.rows[1].event, presentation.events[0]);
    EXPECT_EQ(flat.rows[4].event, presentation.events[2]);
    EXPECT_EQ(flat.visibleEvents[2], presentation.events[2]);
    EXPECT_EQ(flat.rowOf("missing"), -1);
}

TEST(HistoryRowsTest, DayHeaderShowsTheAbbreviatedDateInCapitalsAndTheGroupedCount) {
    const std::string saved = Text::locale();
    Text::setLocale("en_US");
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    // This is midnight UTC, so the zone matters: any zone west of UTC would still show June 13.
    // The day's own count is 0, which shows that the header takes its number from the row, 1234.
    TimelineDay day{Date::fromUnix(1'781'395'200), 0, 0};
    EXPECT_EQ(dayHeaderTexts(HistoryRow{&day, nullptr, 1234}, *utc),
              (DayHeaderTexts{"JUN 14, 2026", "1,234"}));
    Text::setLocale(saved);
}

// With nothing selected, or with an id that is not in the list, a positive offset counts from just
// before the first event and any other from just after the last. So +2 gives index 1, -1 gives 3,
// and 0 gives 4, clamped to 3.
TEST(HistorySelectionTest, MovesFromTheMatchElseFromTheEndsAndClamps) {
    const TimelinePresentation presentation = twoDays();
    const std::vector<const Event*>& events = presentation.events;
    const struct {
        int offset;
        std::optional<std::string_view> selected;
        std::size_t target;
    } cases[] = {
        {+1, std::nullopt, 0}, // Down with nothing selected picks the first
        {-1, std::nullopt, 3}, // Up the last
        {0, std::nullopt, 3},  {+1, "gone", 0}, {+1, "b", 2},
        {-1, "b", 0},          {+1, "d", 3}, // clamped at either end, still written
        {-1, "a", 0},          {+5, "a", 3},    {+2, std::nullopt, 1},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(historySelectionTarget(entry.offset, events, entry.selected), entry.target)
            << entry.offset << " " << entry.selected.value_or("none");
    }
    // An empty list has no index to clamp to, so there is no target even though an id is given.
    EXPECT_EQ(historySelectionTarget(1, {}, "a"), std::nullopt);
}

// Comparing wins even where the list is empty and there is no baseline. A missing baseline counts
// only for snapshots: the applications and timeline cases lack one too and still end as empty or
// list.
TEST(HistoryPaneStateTest, FirstRuleThatHoldsDecides) {
    using D = WorkspaceDestination;
    using S = HistoryPaneState;
    const struct {
        bool comparing;
        D destination;
        bool baseline;
        bool empty;
        S state;
    } cases[] = {
        {true, D::timeline, false, true, S::comparing},
        {true, D::snapshots, false, true, S::comparing},
        {false, D::snapshots, false, false, S::noSnapshot},
        {false, D::snapshots, true, true, S::empty},
        {false, D::snapshots, true, false, S::list},
        {false, D::applications, false, true, S::empty},
        {false, D::timeline, false, false, S::list},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(historyPaneState(entry.comparing, entry.destination, entry.baseline, entry.empty),
                  entry.state);
    }
    // For snapshots the flag chooses between the picker and no control; network gets the time
    // window with the flag false.
    EXPECT_EQ(historyHeaderControl(D::snapshots, true), HistoryHeaderControl::snapshotPicker);
    EXPECT_EQ(historyHeaderControl(D::snapshots, false), HistoryHeaderControl::none);
    EXPECT_EQ(historyHeaderControl(D::network, false), HistoryHeaderControl::timeWindow);
    // Runs over every destination, so one added later is expected not to be a memory destination
    // until it is named here.
    for (const D destination : allWorkspaceDestinations) {
        EXPECT_EQ(isMemoryDestination(destination), destination == D::files ||
                                                        destination == D::downloads ||
                                                        destination == D::clipboard);
    }
}

// Only a count of exactly 1 takes the singular; 0 takes the plural. When comparing, the count is
// left out of the text, so the same 1234 appears in the first case and not in the last.
TEST(HistoryPaneStateTest, SummaryCountsWithGroupingOrNamesTheStateComparison) {
    const std::string saved = Text::locale();
    Text::setLocale("en_US");
    EXPECT_EQ(historySummaryText(false, 1234), "1,234 events · observed history");
    EXPECT_EQ(historySummaryText(false, 0), "0 events · observed history");
    EXPECT_EQ(historySummaryText(false, 1), "1 event · observed history");
    EXPECT_EQ(historySummaryText(true, 1234), "Net differences between observations");
    Text::setLocale(saved);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
