/*
 * Decides what the history pane shows, which control its header carries and how its summary reads,
 * keeping no state between calls.
 */
#include "app/ui/workspace/HistoryPaneState.h"

#include "app/ui/kit/Formats.h"
#include "core/platform/Translate.h"

namespace kestrune {

HistoryPaneState historyPaneState(bool isComparing, WorkspaceDestination destination,
                                  bool hasActiveBaseline, bool visibleEventsEmpty) {
    if (isComparing) {
        return HistoryPaneState::comparing;
    }
    // Only the snapshots destination needs a baseline. There a missing one outranks an empty list,
    // so noSnapshot is returned whether or not events are visible.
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
    // A comparison ignores the event count. Otherwise the raw number picks the plural form and its
    // grouped text fills the placeholder: 1204 takes the plural and reads "1,204" where the locale
    // groups so.
    if (isStateComparison) {
        return translate("Net differences between observations");
    }
    // TRANSLATORS: {count} is a number with the locale's grouping, as "1,204".
    return fillIn(translatePlural("{count} event · observed history",
                                  "{count} events · observed history",
                                  static_cast<unsigned long long>(visibleEvents)),
                  {{"count", Formats::groupedInteger(visibleEvents)}});
}

} // namespace kestrune
