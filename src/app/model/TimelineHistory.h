#pragma once

#include "app/model/WorkspaceDestination.h"
#include "core/journal/Event.h"
#include "core/journal/EventCategory.h"
#include "core/journal/EventSearchTexts.h"
#include "core/journal/StoredEvent.h"
#include "core/journal/TimelinePresenter.h"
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

// The files, downloads and clips of the memory events in `history` (those stored in `memory`)
// from `start` on that match `search`; `texts`, when given, are the folded texts of `history`.
struct MemoryCounts {
    std::int64_t files = 0;
    std::int64_t downloads = 0;
    std::int64_t clipboard = 0;
};
MemoryCounts countMemoryRecords(const std::vector<StoredEvent>& history,
                                const std::vector<Event>& memory, const EventSearchTexts* texts,
                                const std::string& search, Date start);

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
                                 const std::vector<Event>& memory, const EventSearchTexts* texts,
                                 TimelineInputs inputs);

// Whether `prepared`, made for `history`, is what prepareTimeline gives for `now`: the same
// inputs, or window starts that moved past no event of the history.
bool preparedFor(const TimelineInputs& prepared, const TimelineInputs& now,
                 const std::vector<StoredEvent>& history);

} // namespace kestrune
