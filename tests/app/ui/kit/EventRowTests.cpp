/*
 * Checks the parts behind an event row that need no widget: notes, layout arithmetic, card
 * opacity, tints, formatted dates and numbers, and the context menu's items. Tests whose results
 * depend on language share one fixture under several alias names, so each group reports as its own
 * suite. That fixture fixes the locale and owns the two time zones handed to the formatters. The
 * layout tests pass text measures in as plain numbers and compare the resulting rectangles and
 * heights, so no font is involved.
 */
#include "app/ui/kit/CompactEventRowTexts.h"
#include "app/ui/kit/EventActions.h"
#include "app/ui/kit/EventRowLayout.h"
#include "app/ui/kit/EventTint.h"
#include "app/ui/kit/Formats.h"
#include "core/platform/Text.h"

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous locale has to be read before it is replaced, or TearDown would restore the
        // test's own one.
        saved_ = Text::locale();
        Text::setLocale("en_US");
    }
    void TearDown() override { Text::setLocale(saved_); }

    // ICU writes a narrow no-break space before AM/PM in recent versions.
    static std::string plainSpaces(std::string text) {
        // U+202F takes three bytes in UTF-8, hence the length of 3. Each pass removes one
        // occurrence, so the loop ends when none is left.
        for (std::size_t at; (at = text.find("\u202F")) != std::string::npos;) {
            text.replace(at, 3, " ");
        }
        return text;
    }

    std::unique_ptr<icu::TimeZone> utc{icu::TimeZone::createTimeZone("UTC")};
    std::unique_ptr<icu::TimeZone> berlin{icu::TimeZone::createTimeZone("Europe/Berlin")};

private:
    std::string saved_;
};

// The changes are all alike because the notes depend on how many there are; an empty installation
// record is enough to mark the event as imported.
Event eventWith(std::size_t changes, bool imported) {
    Event event;
    event.id = "e";
    event.title = "Title";
    event.subtitle = "Subtitle";
    for (std::size_t i = 0; i < changes; ++i) {
        event.changes.push_back(Change::freeDiskSpaceChanged(1, 2));
    }
    if (imported) {
        event.installationRecord = InstallationRecord{};
    }
    return event;
}

using EventRowNotesTest = EnglishLocale;

// The count leaves out the first change: five changes give 4 related ones, two give 1, and with
// one or none the line is absent. The import note does not depend on the count.
TEST_F(EventRowNotesTest, CountLineFromTwoChangesAndImportNoteAboveIt) {
    const struct {
        std::size_t changes;
        bool imported;
        std::optional<std::string> importNote;
        std::optional<std::string> countNote;
    } cases[] = {
        {0, false, std::nullopt, std::nullopt},
        {1, false, std::nullopt, std::nullopt},
        {2, false, std::nullopt, "1 related changes"},
        {5, true, "Imported from package history", "4 related changes"},
        {1, true, "Imported from package history", std::nullopt},
    };
    for (const auto& entry : cases) {
        const EventRowNotes notes = eventRowNotes(eventWith(entry.changes, entry.imported));
        EXPECT_EQ(notes.imported, entry.importNote) << entry.changes;
        EXPECT_EQ(notes.relatedChanges, entry.countNote) << entry.changes;
    }
}

TEST(EventRowLayoutTest, OnlyTheFontsScale) {
    // At a scale of 1.5 the sizes 18, 16.5 and 15 come from 12, 11 and 10.
    const EventRowFonts fonts = eventRowFonts(1.5);
    EXPECT_DOUBLE_EQ(fonts.title, 18);
    EXPECT_DOUBLE_EQ(fonts.subtitle, 16.5);
    EXPECT_DOUBLE_EQ(fonts.note, 15);

    // In order: title and subtitle advance, time advance, line heights of title, subtitle and
    // note, and the number of notes.
    const EventRowMeasure small{100, 100, 40, 15, 14, 13, 0};
    EventRowMeasure large = small;
    large.titleLine = 22;
    large.subtitleLine = 20;
    large.noteLine = 18;
    large.timeAdvance = 60;
    const EventRowLayout a = layoutEventRow(small, 700);
    const EventRowLayout b = layoutEventRow(large, 700);
    EXPECT_EQ(a.square.size(), b.square.size());
    EXPECT_EQ(a.square.size(), QSizeF(32, 32));
    EXPECT_EQ(a.chevron.size(), b.chevron.size());
    // The chevron ends 10 before the row's right edge, 700 − 10, whatever the text measures.
    EXPECT_DOUBLE_EQ(a.chevron.right(), 690);
    EXPECT_DOUBLE_EQ(b.chevron.right(), 690);
    EXPECT_DOUBLE_EQ(a.square.left(), 10);
    // The text starts after the inset, the square and a gap: 10 + 32 + 10.
    EXPECT_DOUBLE_EQ(a.text.left(), 52);
}

TEST(EventRowLayoutTest, TimeTakesItsWidthFirstAndTextTakesOneOrTwoLines) {
    const qreal width = 300;
    // Column: 300 − 10 − 7 − 10 − 50 − 10 − 8 − 10 − 52 = 143.
    const struct {
        qreal titleAdvance;
        qreal subtitleAdvance;
        std::optional<qreal> time;
        int noteCount;
        int titleLines;
        int subtitleLines;
        qreal textWidth;
        qreal height;
    } cases[] = {
        {143, 10, 50, 0, 1, 1, 143, 20 + 15 + 3 + 14},
        {143.5, 10, 50, 0, 2, 1, 143, 20 + 30 + 3 + 14},
        {500, 500, 50, 2, 2, 2, 143, 20 + 30 + 3 + 28 + 2 * (3 + 13)},
        // No time: the spacer takes the room.
        {180, 10, std::nullopt, 0, 1, 1, 203, 20 + 32},
        {10, 10, std::nullopt, 1, 1, 1, 203, 20 + 15 + 3 + 14 + 3 + 13},
    };
    for (const auto& entry : cases) {
        const EventRowMeasure measure{
            entry.titleAdvance, entry.subtitleAdvance, entry.time, 15, 14, 13, entry.noteCount};
        const EventRowLayout layout = layoutEventRow(measure, width);
        EXPECT_EQ(layout.titleLines, entry.titleLines) << entry.titleAdvance;
        EXPECT_EQ(layout.subtitleLines, entry.subtitleLines) << entry.titleAdvance;
        EXPECT_DOUBLE_EQ(layout.text.width(), entry.textWidth) << entry.titleAdvance;
        EXPECT_DOUBLE_EQ(layout.height, entry.height) << entry.titleAdvance;
        // A row without a time has no time rectangle at all, rather than an empty one.
        EXPECT_EQ(layout.time.has_value(), entry.time.has_value());
        if (layout.time) {
            EXPECT_DOUBLE_EQ(layout.time->width(), *entry.time);
            EXPECT_LE(layout.text.right() + 8, layout.time->left());
        }
    }
}

TEST(EventRowLayoutTest, TimeNeverShrinksInANarrowRow) {
    // The fixed parts and the time leave 150 − 107 − 80 = −37 for the text, so its width is held
    // at zero instead of turning negative.
    const EventRowLayout layout = layoutEventRow({300, 300, 80, 15, 14, 13, 0}, 150);
    ASSERT_TRUE(layout.time);
    EXPECT_DOUBLE_EQ(layout.time->width(), 80);
    EXPECT_DOUBLE_EQ(layout.text.width(), 0);
}

TEST(EventRowLayoutTest, CardOpacityFollowsSelectionThenHover) {
    // Selection decides first, so hovering a selected card changes nothing. On an unselected card
    // hovering raises the first value from 0.045 to 0.085 and leaves the second at 0.18.
    EXPECT_EQ(eventCardOpacity(true, false), (CardOpacity{0.16, 0.6}));
    EXPECT_EQ(eventCardOpacity(true, true), (CardOpacity{0.16, 0.6}));
    EXPECT_EQ(eventCardOpacity(false, true), (CardOpacity{0.085, 0.18}));
    EXPECT_EQ(eventCardOpacity(false, false), (CardOpacity{0.045, 0.18}));
}

TEST(EventTintTest, CategoriesShareTheirTints) {
    EXPECT_EQ(eventTint(EventCategory::system), Theme::activity);
    EXPECT_EQ(eventTint(EventCategory::downloads), Theme::activity);
    EXPECT_EQ(eventTint(EventCategory::files), Theme::accent);
    EXPECT_EQ(eventTint(EventCategory::clipboard), Theme::accent);
    EXPECT_EQ(eventTint(EventCategory::storage), Theme::storage);
}

using FormatsTest = EnglishLocale;

TEST_F(FormatsTest, WritesDatesAndNumbersInTheLocaleAndZone) {
    const Date date = Date::fromUnix(1'781'428'500); // 2026-06-14 09:15 UTC
    EXPECT_EQ(plainSpaces(Formats::shortTime(date, *utc)), "9:15 AM");
    // Berlin is two hours ahead of UTC in June, so the same instant reads 11:15.
    EXPECT_EQ(plainSpaces(Formats::shortTime(date, *berlin)), "11:15 AM");
    EXPECT_EQ(Formats::abbreviatedDate(date, *utc), "Jun 14, 2026");
    EXPECT_EQ(plainSpaces(Formats::abbreviatedDateTime(date, *utc)), "Jun 14, 2026, 9:15 AM");
    EXPECT_EQ(Formats::monthDay(date, *utc), "Jun 14");
    EXPECT_EQ(plainSpaces(Formats::fullDateTime(date, *utc)), "Sunday, June 14, 2026 at 9:15 AM");
    EXPECT_EQ(Formats::groupedInteger(1234), "1,234");
    EXPECT_EQ(Formats::groupedInteger(22000), "22,000");
    EXPECT_EQ(Formats::groupedInteger(-5), "-5");
    // The formatter kept for one locale is not used for another.
    Text::setLocale("de_DE");
    // German groups thousands with a point. Switching back afterwards shows that the formatter
    // follows the locale in both directions.
    EXPECT_EQ(Formats::groupedInteger(22000), "22.000");
    Text::setLocale("en_US");
    EXPECT_EQ(Formats::groupedInteger(22000), "22,000");
}

using CompactEventRowTest = EnglishLocale;

TEST_F(CompactEventRowTest, TodayShowsTheTimeOtherDaysMonthAndDay) {
    const Date now = Date::fromUnix(1'781'431'200);       // 2026-06-14 10:00 UTC
    const Date morning = Date::fromUnix(1'781'427'600);   // 09:00 the same day
    const Date lastNight = Date::fromUnix(1'781'391'600); // 2026-06-13 23:00, 11 hours back
    EXPECT_EQ(plainSpaces(compactEventTime(morning, now, *utc).text), "9:00 AM");
    // The calendar day in the given zone decides, not the time elapsed: eleven hours back is
    // already another day in UTC.
    EXPECT_EQ(compactEventTime(lastNight, now, *utc).text, "Jun 13");
    // In Berlin the evening before is already the same day (01:00 on the 14th).
    EXPECT_EQ(plainSpaces(compactEventTime(lastNight, now, *berlin).text), "1:00 AM");
    EXPECT_EQ(plainSpaces(compactEventTime(lastNight, now, *utc).toolTip),
              "Saturday, June 13, 2026 at 11:00 PM");
    // The column is 59 wide at scale 1, and the scale multiplies it.
    EXPECT_DOUBLE_EQ(compactTimeColumnWidth(2), 118);
}

TEST(EventActionsTest, MenuOffersPathActionsOnlyWithAPath) {
    Event event = eventWith(0, false);
    // Comparing whole vectors pins the order as well as the content: the path actions come first
    // and copying the event stays last.
    EXPECT_EQ(eventContextItems(event),
              (std::vector<EventActionItem>{{EventAction::copyEvent, "Copy event"}}));
    event.path = "/home/ada/report.pdf";
    EXPECT_EQ(eventContextItems(event),
              (std::vector<EventActionItem>{{EventAction::reveal, "Show in File Manager"},
                                            {EventAction::preview, "Preview"},
                                            {EventAction::copyPath, "Copy Path"},
                                            {EventAction::copyEvent, "Copy event"}}));
}

TEST(EventActionsTest, CopiedEventIsTitleLineFeedSubtitle) {
    Event event = eventWith(0, false);
    event.title = "A";
    event.subtitle = "B";
    // The expected text is built from the display forms, so the copy has to match what those
    // return and not the raw fields.
    EXPECT_EQ(copiedEventText(event), event.displayTitle() + "\n" + event.displaySubtitle());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
