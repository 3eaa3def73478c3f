#include "app/model/TimelineHistory.h"

#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/Text.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <unicode/timezone.h>

namespace kestrune {

bool isHistoryEvent(const Event& event) {
    return !(event.memory && event.memory->kind == MemoryRecord::Kind::appUsage);
}

bool isTimelineEvent(const Event& event) {
    return isHistoryEvent(event) && event.category != EventCategory::files &&
           event.category != EventCategory::downloads && event.category != EventCategory::clipboard;
}

bool includesWorkspaceEvent(WorkspaceDestination workspace,
                            const std::set<WorkspaceDestination>& systemFilters,
                            bool baselineActive, const Event& event) {
    if (!systemFilters.empty()) {
        return std::any_of(
            systemFilters.begin(), systemFilters.end(),
            [&event](WorkspaceDestination destination) { return includes(destination, event); });
    }
    if (baselineActive) {
        return true;
    }
    return includes(workspace, event);
}

std::map<WorkspaceDestination, std::int64_t>
countDestinations(const std::vector<StoredEvent>& matching, bool timelineOnly, Date cutoff,
                  Date through) {
    std::vector<WorkspaceDestination> counted;
    for (WorkspaceDestination destination : allWorkspaceDestinations) {
        if (destination != WorkspaceDestination::folderSizes &&
            destination != WorkspaceDestination::snapshots) {
            counted.push_back(destination);
        }
    }
    // Counted beside the list, not through the map: a lookup per event and destination was most
    // of a keystroke's count.
    std::vector<std::int64_t> tally(counted.size(), 0);
    for (const StoredEvent& entry : matching) {
        const Event& event = *entry.event;
        if ((timelineOnly && !isTimelineEvent(event)) ||
            !TimelinePresentation::keeps(event, cutoff, through, {})) {
            continue;
        }
        for (std::size_t at = 0; at < counted.size(); ++at) {
            if (includes(counted[at], event)) {
                ++tally[at];
            }
        }
    }
    std::map<WorkspaceDestination, std::int64_t> counts;
    for (std::size_t at = 0; at < counted.size(); ++at) {
        counts.emplace(counted[at], tally[at]);
    }
    return counts;
}

MemoryCounts countMemoryRecords(const std::vector<StoredEvent>& history,
                                const std::vector<Event>& memory, const EventSearchTexts* texts,
                                const std::string& search, Date start) {
    std::unordered_set<std::string_view> files;
    std::unordered_set<std::string_view> downloads;
    MemoryCounts counts;
    const std::string foldedSearch = Text::caseless(search);
    // Only the memory history's events carry a record. The others are passed over by their
    // address: reading each of them cost a cache miss, and this runs at every keystroke of a
    // search.
    const Event* const memoryBegin = memory.data();
    const Event* const memoryEnd = memoryBegin + memory.size();
    const std::less<const Event*> before;
    for (std::size_t position = 0; position < history.size(); ++position) {
        const Event* entry = history[position].event;
        if (before(entry, memoryBegin) || !before(entry, memoryEnd)) {
            continue;
        }
        const Event& event = *entry;
        if (!event.memory || !isHistoryEvent(event)) {
            continue;
        }
        const MemoryRecord& record = *event.memory;
        const bool matches = texts && !search.empty()
                                 ? MemoryHistoryQuery::matches(record, start, {}) &&
                                       texts->memoryMatches(position, foldedSearch)
                                 : MemoryHistoryQuery::matches(record, start, search);
        if (!matches) {
            continue;
        }
        const std::string_view key = record.path ? *record.path : record.id;
        if (record.isFile()) {
            files.insert(key);
        }
        if (record.kind == MemoryRecord::Kind::downloaded) {
            downloads.insert(key);
        }
        if (record.kind == MemoryRecord::Kind::clipboard) {
            ++counts.clipboard;
        }
    }
    counts.files = static_cast<std::int64_t>(files.size());
    counts.downloads = static_cast<std::int64_t>(downloads.size());
    return counts;
}

PreparedTimeline prepareTimeline(const std::vector<StoredEvent>& history,
                                 const std::vector<Event>& memory, const EventSearchTexts* texts,
                                 TimelineInputs inputs) {
    // The search is matched once here; what follows filters the matching events only.
    std::vector<StoredEvent> matching;
    if (!inputs.search.empty()) {
        matching = eventsMatching(history, inputs.search, texts);
    }
    const std::vector<StoredEvent>& shown = inputs.search.empty() ? history : matching;
    PreparedTimeline prepared;
    prepared.counts = countDestinations(shown, true, inputs.after, inputs.through);
    const MemoryCounts memoryCounts =
        countMemoryRecords(history, memory, texts, inputs.search, inputs.memoryStart);
    prepared.counts[WorkspaceDestination::files] = memoryCounts.files;
    prepared.counts[WorkspaceDestination::downloads] = memoryCounts.downloads;
    prepared.counts[WorkspaceDestination::clipboard] = memoryCounts.clipboard;

    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const WorkspaceFilter& filter = inputs.filter;
    prepared.selection = TimelinePresenter::select(
        shown,
        [&filter](const Event& event) {
            return isTimelineEvent(event) && filter.includes(event);
        },
        inputs.after, inputs.through, inputs.categories, {}, *zone);
    prepared.inputs = std::move(inputs);
    return prepared;
}

namespace {

// Whether an event of the history, sorted newest first, lies in [earliest, latest].
bool holdsEventBetween(const std::vector<StoredEvent>& history, Date earliest, Date latest) {
    const auto notLater = std::partition_point(
        history.begin(), history.end(),
        [latest](const StoredEvent& entry) { return entry.event->timestamp > latest; });
    return notLater != history.end() && notLater->event->timestamp >= earliest;
}

bool movedPastNoEvent(Date prepared, Date now, const std::vector<StoredEvent>& history) {
    return prepared == now ||
           !holdsEventBetween(history, std::min(prepared, now), std::max(prepared, now));
}

} // namespace

bool preparedFor(const TimelineInputs& prepared, const TimelineInputs& now,
                 const std::vector<StoredEvent>& history) {
    return prepared.through == now.through && prepared.search == now.search &&
           prepared.filter == now.filter && prepared.categories == now.categories &&
           movedPastNoEvent(prepared.after, now.after, history) &&
           movedPastNoEvent(prepared.memoryStart, now.memoryStart, history);
}

} // namespace kestrune
