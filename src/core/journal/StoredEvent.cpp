/*
 * Wraps events in entries that carry a serial, and sorts or merges such entries by time and ID.
 * Serials come from one process-wide counter; an update then swaps a fresh serial for the earlier
 * one where the event is unchanged. The merge needs both inputs already in the order of the sort.
 */
#include "core/journal/StoredEvent.h"

#include "core/journal/TimelinePresentation.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace kestrune {

namespace {

// Starts above 0, the serial of a default-made entry.
std::atomic<std::uint64_t> nextSerial{1};

bool newer(const StoredEvent& a, const StoredEvent& b) {
    return TimelinePresentation::isNewer(*a.event, *b.event);
}

} // namespace

std::vector<StoredEvent> storedEvents(const std::vector<Event>& events) {
    // One atomic step reserves the whole block, so concurrent calls get separate ranges: from 10,
    // three events take 10 to 12 and the next call starts at 13.
    std::uint64_t serial = nextSerial.fetch_add(events.size());
    std::vector<StoredEvent> entries;
    entries.reserve(events.size());
    for (const Event& event : events) {
        entries.push_back({&event, serial++});
    }
    return entries;
}

std::vector<StoredEvent> newestFirst(std::vector<StoredEvent> entries,
                                     const std::vector<StoredEvent>& previous) {
    std::unordered_map<std::string_view, const StoredEvent*> byID;
    byID.reserve(previous.size());
    for (const StoredEvent& entry : previous) {
        // For a repeated ID the first entry stays, as emplace does not overwrite.
        byID.emplace(entry.event->id, &entry);
    }
    for (StoredEvent& entry : entries) {
        const auto found = byID.find(entry.event->id);
        if (found != byID.end() && *found->second->event == *entry.event) {
            entry.serial = found->second->serial;
            byID.erase(found);
        }
    }
    return newestFirst(std::move(entries));
}

std::vector<StoredEvent> newestFirst(std::vector<StoredEvent> entries) {
    std::stable_sort(entries.begin(), entries.end(), newer);
    return entries;
}

std::vector<StoredEvent> mergedNewestFirst(const std::vector<StoredEvent>& first,
                                           const std::vector<StoredEvent>& second) {
    std::vector<StoredEvent> merged;
    merged.reserve(first.size() + second.size());
    std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(merged),
               newer);
    return merged;
}

} // namespace kestrune
