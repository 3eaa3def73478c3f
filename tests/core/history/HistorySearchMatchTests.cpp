/*
 * Checks the search over history events. Each event is first turned into one search text, and
 * matchHistory then returns the indexes of the texts that contain the query, in history order and
 * up to a limit. The helpers run both steps with a cancel flag that stays false, and the last test
 * calls the matcher directly with the flag set.
 */
#include "core/history/HistorySearchMatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

Event made(std::string title, std::string subtitle = "",
           EventCategory category = EventCategory::applications) {
    Event event;
    // The id is copied before the title is moved from, so these lines must keep their order.
    event.id = title;
    event.title = std::move(title);
    event.subtitle = std::move(subtitle);
    event.category = category;
    return event;
}

HistorySearchTexts textsOf(const std::vector<Event>& events) {
    HistorySearchTexts texts;
    for (const Event& event : events) {
        // One text is added per event in the same order, so an index in the result is also the
        // index of the event.
        texts.push_back(std::make_shared<const std::string>(historySearchText(event)));
    }
    return texts;
}

std::vector<std::size_t> match(const HistorySearchTexts& texts, std::string_view query,
                               std::size_t limit = historySearchLimit) {
    const std::atomic<bool> cancelled{false};
    // A scan that is not cancelled must give a result, so an absent one makes value() fail the
    // test.
    return matchHistory(texts, query, limit, cancelled).value();
}

bool matches(const Event& event, std::string_view query) {
    return !match(textsOf({event}), query).empty();
}

TEST(HistorySearchMatch, FindsEachFieldIgnoringCaseAndNormalisation) {
    Event withPath = made("Firefox", "Installed");
    withPath.path = "/usr/share/applications/firefox.desktop";
    Event clip = made("Copied text", "", EventCategory::clipboard);
    clip.memory = MemoryRecord{};
    clip.memory->text = "Meeting notes for Tuesday";
    clip.memory->appName = "Text Editor";
    const Event composed = made("Caf\u00e9 Menu");
    const Event german = made("Stra\u00dfe");
    struct Case {
        const Event* event;
        const char* query;
        bool found;
    };
    // Upper case is folded fully, so "STRASSE" finds a title with a sharp s. Composed and
    // decomposed accents are equal, but a missing accent is a difference.
    const Case cases[] = {
        {&withPath, "firefox", true},
        {&withPath, "INSTALLED", true},
        {&withPath, "/applications/", true},
        {&withPath, "Applications", true}, // the category's name
        {&withPath, "fox Inst", true},     // the end of the title and the start of the subtitle
        {&withPath, "chrome", false},
        {&clip, "tuesday", true},
        {&clip, "text editor", true},
        {&clip, "clipboard", true},
        {&composed, "cafe\u0301", true}, // decomposed query, composed title
        {&composed, "CAF\u00c9", true},
        {&composed, "cafe", false}, // accents count
        {&german, "STRASSE", true},
        {&withPath, "   firefox \n", true}, // trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(matches(*c.event, c.query), c.found);
    }
}

TEST(HistorySearchMatch, SystemCategoryIsFoundByItsStoredAndItsShownName) {
    const Event wake = made("Computer Woke Up", "", EventCategory::system);
    EXPECT_TRUE(matches(wake, "mac activity"));
    EXPECT_TRUE(matches(wake, "System Activity"));
    // The other name must not match events of another category.
    EXPECT_FALSE(matches(made("Firefox"), "system activity"));
}

TEST(HistorySearchMatch, KeepsHistoryOrderAndStopsAtTheLimit) {
    std::vector<Event> events;
    for (int index = 0; index < 100; ++index) {
        events.push_back(made("event " + std::to_string(index), index % 2 ? "odd" : "even"));
    }
    const HistorySearchTexts texts = textsOf(events);

    const std::vector<std::size_t> all = match(texts, "");
    // An empty query matches each event, so the limit of 40 decides the size. A query of spaces is
    // trimmed to the same thing.
    ASSERT_EQ(all.size(), 40U);
    EXPECT_EQ(all.front(), 0U);
    EXPECT_EQ(all.back(), 39U);
    EXPECT_EQ(match(texts, "  "), all);

    const std::vector<std::size_t> odd = match(texts, "odd");
    ASSERT_EQ(odd.size(), 40U);
    EXPECT_EQ(odd.front(), 1U);
    // The limit counts matches, not scanned events: the fortieth odd index is 1 + 2 * 39 = 79.
    EXPECT_EQ(odd.back(), 79U);

    // Matching is by substring, so "event 9" finds 9 and 90 to 99.
    EXPECT_EQ(match(texts, "event 9"),
              (std::vector<std::size_t>{9, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99}));
    EXPECT_TRUE(match(texts, "nothing like it").empty());
    EXPECT_EQ(match(textsOf({}), "").size(), 0U);
}

TEST(HistorySearchMatch, ACancelledScanGivesNoResult) {
    const HistorySearchTexts texts = textsOf({made("a"), made("b")});
    const std::atomic<bool> cancelled{true};
    // The query would match the first text. A cancelled scan returns no value at all, which
    // callers can tell apart from an empty list of matches.
    EXPECT_FALSE(matchHistory(texts, "a", historySearchLimit, cancelled));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
