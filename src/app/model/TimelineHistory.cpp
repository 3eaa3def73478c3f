/*
 * Decides which events of a merged history the sidebar selection shows, counts them per
 * destination and prepares the timeline's selection. prepareTimeline drives the work: it narrows
 * the history by the search, counts the destinations, replaces three of those counts with ones
 * made through MemoryCountKeys, then lets TimelinePresenter select what is shown. Keys are found
 * by an event's address, so the history must point into the very vector the keys were made from.
 * preparedFor tells later whether such a result still holds for new inputs.
 */
#include "app/model/TimelineHistory.h"

#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/Text.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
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
    // The filters are tested before the snapshot, so with only devices among them an active
    // snapshot still shows device events alone.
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
        // These two get no entry in the result, whereas a counted destination without events is
        // present with 0.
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
        // With timelineOnly set, events of the files, downloads and clipboard categories are
        // dropped here, so those three tallies stay 0 until prepareTimeline fills them in.
        if ((timelineOnly && !isTimelineEvent(event)) ||
            !TimelinePresentation::keeps(event, cutoff, through, {})) {
            continue;
        }
        // No break after a hit, as destinations overlap: a storage event without a memory record
        // adds one to both timeline and storage. The tallies therefore don't sum to the number of
        // events.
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

MemoryCountKeys::MemoryCountKeys(const std::vector<Event>& memory) {
    keys_.reserve(memory.size());
    // The views borrow the strings of `memory`; the map is local and doesn't outlive them.
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    numbers.reserve(memory.size());
    for (const Event& event : memory) {
        // An event without a record gets a key too, so that a key's index equals its event's
        // index. Its `counted` stays false, which keeps its default path number 0 from being taken
        // for a real one.
        Key& key = keys_.emplace_back();
        key.timeline = isTimelineEvent(event);
        if (!event.memory) {
            continue;
        }
        const MemoryRecord& record = *event.memory;
        key.counted = isHistoryEvent(event);
        key.kind = record.kind;
        key.timestamp = record.timestamp;
        // The next free number is offered and used up only if the text is new: the paths a, b, a
        // get 0, 1, 0 and leave paths_ at 2. An id standing in for a missing path draws from the
        // same numbers.
        const auto [number, added] =
            numbers.try_emplace(record.path ? std::string_view(*record.path) : record.id, paths_);
        paths_ += added ? 1 : 0;
        key.path = number->second;
    }
}

namespace {

// The position in `memory` of an event of the merged history, when it is one of them.
class MemoryPositions {
public:
    explicit MemoryPositions(const std::vector<Event>& memory)
        : begin_(memory.data()), end_(memory.data() + memory.size()) {}

    // Compared by address: reading each event cost a cache miss, at every keystroke of a search.
    std::optional<std::size_t> of(const Event* event) const {
        // std::less orders pointers into unrelated storage too, where the built-in < gives no
        // specified result. The range is half open, so an empty vector holds no event.
        const std::less<const Event*> before;
        if (before(event, begin_) || !before(event, end_)) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(event - begin_);
    }

private:
    const Event* begin_;
    const Event* end_;
};

} // namespace

MemoryCounts countMemoryRecords(const std::vector<StoredEvent>& history,
                                const std::vector<Event>& memory, const MemoryCountKeys& keys,
                                const EventSearchTexts* texts, const std::string& search,
                                Date start) {
    MemoryCounts counts;
    const std::string foldedSearch = Text::caseless(search);
    const MemoryPositions positions(memory);
    // Each path's number marked once as a file (1) and once as a download (2).
    enum : std::uint8_t { countedFile = 1, countedDownload = 2 };
    // One byte per distinct path is enough, since the constructor hands out path numbers below
    // paths().
    std::vector<std::uint8_t> marks(keys.paths(), 0);
    for (std::size_t position = 0; position < history.size(); ++position) {
        const std::optional<std::size_t> index = positions.of(history[position].event);
        if (!index || *index >= keys.size()) {
            continue;
        }
        const MemoryCountKeys::Key& key = keys[*index];
        // A record stamped exactly `start` still counts.
        if (!key.counted || key.timestamp < start) {
            continue;
        }
        // `texts` is indexed by the position in `history`, not in `memory`. The fallback reads the
        // event's record, which exists because `counted` is set only for events that have one.
        const bool matches =
            search.empty() ||
            (texts ? texts->memoryMatches(position, foldedSearch)
                   : MemoryHistoryQuery::matches(*history[position].event->memory, start, search));
        if (!matches) {
            continue;
        }
        // The bits are independent: a path with two file records and one download record ends with
        // mark 3 and adds one to files and one to downloads.
        std::uint8_t& mark = marks[key.path];
        if (MemoryRecord::isFile(key.kind) && (mark & countedFile) == 0) {
            mark |= countedFile;
            ++counts.files;
        }
        if (key.kind == MemoryRecord::Kind::downloaded && (mark & countedDownload) == 0) {
            mark |= countedDownload;
            ++counts.downloads;
        }
        // Clips are counted per record, without regard to their path number.
        if (key.kind == MemoryRecord::Kind::clipboard) {
            ++counts.clipboard;
        }
    }
    return counts;
}

PreparedTimeline prepareTimeline(const std::vector<StoredEvent>& history,
                                 const std::vector<Event>& memory, const MemoryCountKeys& keys,
                                 const EventSearchTexts* texts, TimelineInputs inputs) {
    // The search is matched once here; what follows filters the matching events only. The memory
    // events the timeline never shows (files, downloads, clips: counted apart) are left out
    // unread.
    std::vector<StoredEvent> matching;
    if (!inputs.search.empty()) {
        const MemoryPositions positions(memory);
        // Returning false skips an event before its text is matched. Events from outside `memory`,
        // or beyond the keys, have no key to judge by and are searched.
        matching = eventsMatching(history, inputs.search, texts, [&](std::size_t position) {
            const std::optional<std::size_t> index = positions.of(history[position].event);
            return !index || *index >= keys.size() || keys[*index].timeline;
        });
    }
    // Without a search this refers to `history` itself and copies nothing.
    const std::vector<StoredEvent>& shown = inputs.search.empty() ? history : matching;
    PreparedTimeline prepared;
    prepared.counts = countDestinations(shown, true, inputs.after, inputs.through);
    // Counts over `history` rather than `shown`: the search above has left these memory events
    // out, and `texts` follows the positions of `history`. Its window starts at memoryStart, which
    // may differ from inputs.after.
    const MemoryCounts memoryCounts =
        countMemoryRecords(history, memory, keys, texts, inputs.search, inputs.memoryStart);
    prepared.counts[WorkspaceDestination::files] = memoryCounts.files;
    prepared.counts[WorkspaceDestination::downloads] = memoryCounts.downloads;
    prepared.counts[WorkspaceDestination::clipboard] = memoryCounts.clipboard;

    // ICU's createDefault gives the caller ownership of the zone, hence the unique_ptr.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const WorkspaceFilter& filter = inputs.filter;
    prepared.selection = TimelinePresenter::select(
        shown,
        [&filter](const Event& event) { return isTimelineEvent(event) && filter.includes(event); },
        inputs.after, inputs.through, inputs.categories, {}, *zone);
    // Moved last, because `shown`, `filter` and the select call all read from `inputs` up to here.
    prepared.inputs = std::move(inputs);
    return prepared;
}

namespace {

// Whether an event of the history, sorted newest first, lies in [earliest, latest].
bool holdsEventBetween(const std::vector<StoredEvent>& history, Date earliest, Date latest) {
    // A binary search that relies on the newest-first order. With timestamps 50, 40, 30 and the
    // range 35 to 45 it stops at 40, which is not before 35, so the answer is true; for 31 to 39
    // it stops at 30 and the answer is false.
    const auto notLater =
        std::partition_point(history.begin(), history.end(), [latest](const StoredEvent& entry) {
            return entry.event->timestamp > latest;
        });
    return notLater != history.end() && notLater->event->timestamp >= earliest;
}

// The start may have moved either way, hence min and max. Both ends are inclusive, so an event
// exactly at the old or new start counts as passed and the prepared result is given up.
bool movedPastNoEvent(Date prepared, Date now, const std::vector<StoredEvent>& history) {
    return prepared == now ||
           !holdsEventBetween(history, std::min(prepared, now), std::max(prepared, now));
}

} // namespace

// Only the two window starts may differ; a changed `through` is refused even if no event lies
// between the two values.
bool preparedFor(const TimelineInputs& prepared, const TimelineInputs& now,
                 const std::vector<StoredEvent>& history) {
    return prepared.through == now.through && prepared.search == now.search &&
           prepared.filter == now.filter && prepared.categories == now.categories &&
           movedPastNoEvent(prepared.after, now.after, history) &&
           movedPastNoEvent(prepared.memoryStart, now.memoryStart, history);
}

} // namespace kestrune
