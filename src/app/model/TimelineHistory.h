#pragma once

#include "app/model/WorkspaceDestination.h"
#include "core/journal/Event.h"
#include "core/journal/EventCategory.h"
#include "core/journal/EventSearchTexts.h"
#include "core/journal/StoredEvent.h"
#include "core/journal/TimelinePresenter.h"
#include "core/memory/MemoryRecord.h"
#include "core/platform/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// Whether a merged-history event belongs to the history (foreground-time records do not), and
// whether the timeline shows it (recent files, downloads and clips have their own views).
bool isHistoryEvent(const Event& event);
bool isTimelineEvent(const Event& event);

// Whether the sidebar selection shows the event: any of the system filters when there are some,
// else everything under a saved snapshot, else the workspace's events.
bool includesWorkspaceEvent(WorkspaceDestination workspace,
                            const std::set<WorkspaceDestination>& systemFilters,
                            bool baselineActive, const Event& event);

// The sidebar selection, held apart from the model.
struct WorkspaceFilter {
    WorkspaceDestination workspace = WorkspaceDestination::timeline;
    std::set<WorkspaceDestination> systemFilters;
    bool baselineActive = false;

    bool includes(const Event& event) const {
        return includesWorkspaceEvent(workspace, systemFilters, baselineActive, event);
    }
    friend bool operator==(const WorkspaceFilter&, const WorkspaceFilter&) = default;
};

// Counts the events of `matching` (which all match the search) per destination.
std::map<WorkspaceDestination, std::int64_t>
countDestinations(const std::vector<StoredEvent>& matching, bool timelineOnly, Date cutoff,
                  Date through);

// What the memory counts read of each memory event, in the events' order, prepared once with the
// events (off the main thread), so that a keystroke's count neither reads the events nor hashes
// their paths: whether the event counts at all, whether the timeline shows it, its record's kind
// and time, and a small number for its path (its id without one), equal for equal paths.
class MemoryCountKeys {
public:
    struct Key {
        Date timestamp;
        std::uint32_t path = 0;
        MemoryRecord::Kind kind = MemoryRecord::Kind::fileOpened;
        // A record of the history: not an application's foreground time.
        bool counted = false;
        bool timeline = false;
    };

    MemoryCountKeys() = default;
    explicit MemoryCountKeys(const std::vector<Event>& memory);

    std::size_t size() const { return keys_.size(); }
    const Key& operator[](std::size_t index) const { return keys_[index]; }
    // How many distinct paths the numbers name.
    std::uint32_t paths() const { return paths_; }

private:
    std::vector<Key> keys_;
    std::uint32_t paths_ = 0;
};

// The files, downloads and clips of the memory events in `history` (those stored in `memory`,
// `keys` made of them) from `start` on that match `search`; `texts`, when given, are the folded
// texts of `history`.
struct MemoryCounts {
    std::int64_t files = 0;
    std::int64_t downloads = 0;
    std::int64_t clipboard = 0;
};
MemoryCounts countMemoryRecords(const std::vector<StoredEvent>& history,
                                const std::vector<Event>& memory, const MemoryCountKeys& keys,
                                const EventSearchTexts* texts, const std::string& search,
                                Date start);

// What a presentation of the whole merged history as a timeline depends on besides its events.
struct TimelineInputs {
    Date after;
    Date through;
    // Where the memory counts start: the time window at this moment, also under a snapshot.
    Date memoryStart;
    std::string search;
    WorkspaceFilter filter;
    std::optional<std::set<EventCategory>> categories;
};

// The sidebar counts and the presenter's selection for the merged history: all the work of a
// refresh that reads every event, so that it can be done off the main thread for a history that
// is merged there. The selection names the events of the history's storage.
struct PreparedTimeline {
    TimelineInputs inputs;
    std::map<WorkspaceDestination, std::int64_t> counts;
    TimelinePresenter::Selection selection;
};

PreparedTimeline prepareTimeline(const std::vector<StoredEvent>& history,
                                 const std::vector<Event>& memory, const MemoryCountKeys& keys,
                                 const EventSearchTexts* texts, TimelineInputs inputs);

// Whether `prepared`, made for `history`, is what prepareTimeline gives for `now`: the same
// inputs, or window starts that moved past no event of the history.
bool preparedFor(const TimelineInputs& prepared, const TimelineInputs& now,
                 const std::vector<StoredEvent>& history);

} // namespace kestrune
