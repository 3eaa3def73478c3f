#include "app/ui/workspace/HistoryPaneState.h"

#include "app/ui/kit/Formats.h"

namespace kestrune {

Adaptive colourOf(DestinationTint tint) {
    switch (tint) {
    case DestinationTint::accent:
        return Theme::accent;
    case DestinationTint::activity:
        return Theme::activity;
    case DestinationTint::applications:
        return Theme::applications;
    case DestinationTint::storage:
        return Theme::storage;
    case DestinationTint::background:
        return Theme::background;
    case DestinationTint::networking:
        return Theme::networking;
    }
    return Theme::accent;
}

bool showsMemoryPane(WorkspaceDestination destination) {
    return destination == WorkspaceDestination::files ||
           destination == WorkspaceDestination::downloads ||
           destination == WorkspaceDestination::clipboard;
}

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
    return Formats::groupedInteger(visibleEvents) + " events · observed history";
}

} // namespace kestrune
