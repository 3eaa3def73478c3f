/*
 * Checks that event texts folded for case in advance answer a search as a look at each event on
 * its own does. Lists of events become stored entries, the entries are folded into one set of
 * texts, and searches run with that set and without it. The expected ids come from the plain check
 * of each event, so the tests hold the two ways to the same answer. A second test folds a longer
 * list with the help of an earlier set.
 */
#include "core/journal/EventSearchTexts.h"

#include "core/history/HistorySearchMatch.h"
#include "core/journal/TimelinePresentation.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// No single field holds "details fo", one of the searches below: it begins in this shared subtitle
// and could go on only in another field, so it tries the border between two fields.
Event titled(std::string id, std::string title) {
    Event event;
    event.id = std::move(id);
    event.title = std::move(title);
    event.subtitle = "Details";
    event.category = EventCategory::system;
    event.symbol = "circle";
    return event;
}

std::vector<Event> trickyEvents() {
    std::vector<Event> events = {
        titled("ascii", "Keyboard Connected"),
        // U+212A KELVIN SIGN folds to an ASCII "k".
        titled("kelvin", "\u212A380 Connected"),
        titled("sharp", "Straße Renamed"),
        // "é" as "e" and a combining acute accent.
        titled("combining", "Cafe\u0301 Opened"),
        titled("invalid", "Broken \xff\xfe Name"),
    };
    // "report", "editor" and "example.com" occur only in the memory record, not in the event's own
    // title or subtitle.
    Event remembered = titled("remembered", "Copied Text");
    remembered.memory = MemoryRecord{};
    remembered.memory->title = "Copied Text";
    remembered.memory->text = "Quarterly REPORT";
    remembered.memory->appName = "Editor";
    remembered.memory->sourceURL = "https://example.com/Page";
    events.push_back(remembered);
    // "projects" occurs only in the path.
    Event pathed = titled("pathed", "Folder Grew");
    pathed.path = "/home/ada/Projects";
    events.push_back(pathed);
    return events;
}

// Keeps the order of the entries, so comparing ids also compares the order of the results.
std::vector<std::string> idsOf(const std::vector<StoredEvent>& entries) {
    std::vector<std::string> ids;
    for (const StoredEvent& entry : entries) {
        ids.push_back(entry.event->id);
    }
    return ids;
}

// The folded texts answer every search as folding each event at the keystroke does.
TEST(EventSearchTexts, FoldedTextsMatchWhatTheEventsThemselvesMatch) {
    const std::vector<Event> events = trickyEvents();
    const std::vector<StoredEvent> entries = storedEvents(events);
    const EventSearchTexts texts = EventSearchTexts::fold(entries);
    ASSERT_EQ(texts.size(), entries.size());
    // Includes an empty search, a lone space, a space at the end, an invalid byte and a lone
    // combining accent. Which events match is not spelled out here; only the agreement of the ways
    // is checked.
    const std::string searches[] = {"",         " ",          "k",      "K380",   "keyboard",
                                    "STRASSE",  "straße",     "café",   "cafe",   "e\u0301",
                                    "\xff",     "broken",     "report", "editor", "example.com",
                                    "projects", "details fo", "x",      "ß",      "connected "};
    for (const std::string& search : searches) {
        SCOPED_TRACE("“" + search + "”");
        std::vector<std::string> expected;
        for (const Event& event : events) {
            // The widest range of dates leaves the decision to the search text alone.
            if (TimelinePresentation::keeps(event, Date::distantPast(), Date::distantFuture(),
                                            search)) {
                expected.push_back(event.id);
            }
        }
        EXPECT_EQ(idsOf(eventsMatching(entries, search, &texts)), expected);
        // Without folded texts the function has to reach the same answer from the events.
        EXPECT_EQ(idsOf(eventsMatching(entries, search, nullptr)), expected);
        // The folded texts are asked with a search that is folded already, while the query on a
        // single record takes it as typed.
        const std::string folded = Text::caseless(search);
        for (std::size_t position = 0; position < events.size(); ++position) {
            const MemoryRecord* record =
                events[position].memory ? &*events[position].memory : nullptr;
            // An event without a memory record must answer false, even to the empty search.
            const bool memoryMatches =
                record && MemoryHistoryQuery::matches(*record, Date::distantPast(), search);
            EXPECT_EQ(texts.memoryMatches(position, folded), memoryMatches) << position;
        }
    }
    for (std::size_t position = 0; position < events.size(); ++position) {
        EXPECT_EQ(*texts.historyText(position), historySearchText(events[position])) << position;
    }
}

TEST(EventSearchTexts, ALaterListKeepsTheTextsOfItsKnownSerialsAndFoldsTheNewOnes) {
    const std::vector<Event> first = {titled("old", "Printer Added")};
    const std::vector<StoredEvent> firstEntries = storedEvents(first);
    const EventSearchTexts earlier = EventSearchTexts::fold(firstEntries);

    const std::vector<Event> added = {titled("new", "Scanner Added")};
    std::vector<StoredEvent> later = storedEvents(added);
    // The known entry moves from position 0 to position 1. Texts carried over by position instead
    // of by entry would answer for the wrong event.
    later.push_back(firstEntries.front());
    const EventSearchTexts texts = EventSearchTexts::fold(later, &earlier);
    // Finds one text carried over and one newly folded, in the order of the later list.
    EXPECT_EQ(idsOf(eventsMatching(later, "added", &texts)),
              (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(idsOf(eventsMatching(later, "PRINTER", &texts)), (std::vector<std::string>{"old"}));
    EXPECT_EQ(idsOf(eventsMatching(later, "scanner", &texts)), (std::vector<std::string>{"new"}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
