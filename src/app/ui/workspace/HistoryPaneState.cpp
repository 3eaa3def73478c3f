#include "app/ui/workspace/HistoryPaneState.h"

#include "app/ui/kit/Formats.h"

namespace kestrune {

HistoryPaneState historyPaneState(bool isComparing, WorkspaceDestination destination,
                                  bool hasActiveBaseline, bool visibleEventsEmpty) {
    if (isComparing) {
        return HistoryPaneState::comparing;
    }
    if (destination == WorkspaceDestination::snapshots && !hasActiveBaseline) {
        return HistoryPaneState::noSnapshot;
    }
    return visibleEventsEmpty ? HistoryPaneState::empty : HistoryPaneState::list;
}

HistoryHeaderControl historyHeaderControl(WorkspaceDestination destination,
                                          bool hasActiveBaseline) {
    if (destination != WorkspaceDestination::snapshots) {
        return HistoryHeaderControl::timeWindow;
    }
    return hasActiveBaseline ? HistoryHeaderControl::snapshotPicker : HistoryHeaderControl::none;
}

std::string historySummaryText(bool isStateComparison, std::int64_t visibleEvents) {
    if (isStateComparison) {
        return "Net differences between observations";
    }
    return Formats::countOf(visibleEvents, "event", "events") + " · observed history";
}

} // namespace kestrune
