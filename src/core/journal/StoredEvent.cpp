#include "core/journal/StoredEvent.h"

#include "core/journal/TimelinePresentation.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace kestrune {

namespace {

std::atomic<std::uint64_t> nextSerial{1};

bool newer(const StoredEvent& a, const StoredEvent& b) {
    return TimelinePresentation::isNewer(*a.event, *b.event);
}

} // namespace

std::vector<StoredEvent> storedEvents(const std::vector<Event>& events) {
    std::uint64_t serial = nextSerial.fetch_add(events.size());
    std::vector<StoredEvent> entries;
    entries.reserve(events.size());
    for (const Event& event : events) {
        entries.push_back({&event, serial++});
    }
    return entries;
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
