/*
 * Checks the entries that pair an event with a serial. Entries are made from a list of events,
 * sorted newest first and then merged part by part, and the result has to equal one stable sort of
 * all events together. A second test follows the serials: an entry takes over the serial of an
 * equal earlier entry, at most once, and otherwise gets a fresh one. Entries point at the events,
 * so the event lists must outlive them.
 */
#include "core/journal/StoredEvent.h"

#include "core/journal/TimelinePresentation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The title names the part an event comes from, so equal events can be told apart.
Event eventAt(std::string id, double seconds, std::string part) {
    Event event;
    event.id = std::move(id);
    event.timestamp = Date(seconds);
    event.intervalStart = event.timestamp;
    event.title = std::move(part);
    return event;
}

// Joins identifier and part, since events that tie in time and identifier differ only in their
// title here. The overload below gives the same form for entries, so both results can be compared
// directly.
std::vector<std::string> tagged(const std::vector<Event>& events) {
    std::vector<std::string> tags;
    for (const Event& event : events) {
        tags.push_back(event.id + "@" + event.title);
    }
    return tags;
}

std::vector<std::string> tagged(const std::vector<StoredEvent>& entries) {
    std::vector<std::string> tags;
    for (const StoredEvent& entry : entries) {
        tags.push_back(entry.event->id + "@" + entry.event->title);
    }
    return tags;
}

TEST(StoredEvent, MergingSortedPartsGivesTheStableSortOfTheWhole) {
    // Ties in time, in time and identifier, and across parts, unsorted inside each part.
    const std::vector<Event> first = {eventAt("b", 10, "first"), eventAt("a", 30, "first"),
                                      eventAt("b", 10, "first-again"), eventAt("c", 20, "first")};
    const std::vector<Event> second = {eventAt("b", 10, "second"), eventAt("a", 10, "second"),
                                       eventAt("z", 40, "second")};
    const std::vector<Event> third = {eventAt("a", 30, "third"), eventAt("b", 10, "third"),
                                      eventAt("d", 5, "third")};

    // Appending the parts in order defines what stable means here: on a full tie, first comes
    // before second and second before third.
    std::vector<Event> whole = first;
    whole.insert(whole.end(), second.begin(), second.end());
    whole.insert(whole.end(), third.begin(), third.end());
    // The earlier part is the left argument in both merges, which keeps tied events in part order.
    // The four events b at time 10 come out as first, first-again, second, third, behind a at time
    // 10 and ahead of d at time 5.
    const std::vector<StoredEvent> merged = mergedNewestFirst(
        mergedNewestFirst(newestFirst(storedEvents(first)), newestFirst(storedEvents(second))),
        newestFirst(storedEvents(third)));

    EXPECT_EQ(tagged(merged), tagged(TimelinePresentation::newestFirst(whole)));
}

TEST(StoredEvent, EqualEventsThatReplaceOthersTakeOverTheirSerialsOnce) {
    const std::vector<Event> before = {eventAt("kept", 1, "x"), eventAt("edited", 2, "x"),
                                       eventAt("gone", 3, "x")};
    const std::vector<StoredEvent> previous = storedEvents(before);
    const std::vector<Event> after = {eventAt("edited", 2, "y"), eventAt("kept", 1, "x"),
                                      eventAt("kept", 1, "x"), eventAt("new", 4, "x")};

    // Of the new events, edited has a changed title and so equals no earlier entry, kept appears
    // twice but has one earlier entry to take from, and new has none.
    const std::vector<StoredEvent> entries = newestFirst(storedEvents(after), previous);

    ASSERT_EQ(tagged(entries), (std::vector<std::string>{"new@x", "edited@y", "kept@x", "kept@x"}));
    // The entry points into the new list although its serial comes from the old one.
    EXPECT_EQ(entries[2].event, &after[1]);
    // The earlier entries are still in the order of their events, so index 0 is kept.
    EXPECT_EQ(entries[2].serial, previous[0].serial);
    std::set<std::uint64_t> serials;
    for (const StoredEvent& entry : previous) {
        serials.insert(entry.serial);
    }
    // The set already holds the three earlier serials, so each insertion succeeds only if the
    // serial is neither an old one nor shared with another new entry. The second kept is among
    // them, since the first one used up the old serial.
    for (const StoredEvent& entry : {entries[0], entries[1], entries[3]}) {
        EXPECT_TRUE(serials.insert(entry.serial).second)
            << entry.event->id << " has a fresh serial";
    }
    EXPECT_NE(storedEvents(before)[0].serial, previous[0].serial) << "listed anew, fresh serials";
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
