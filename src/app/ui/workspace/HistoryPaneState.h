#pragma once

#include "app/model/WorkspaceDestination.h"
#include "app/ui/kit/DestinationColour.h"
#include "core/platform/Translate.h"

#include <cstdint>
#include <string>

namespace kestrune {

// What the history pane shows between its dividers; the first that holds wins.
enum class HistoryPaneState { comparing, noSnapshot, empty, list };
HistoryPaneState historyPaneState(bool isComparing, WorkspaceDestination destination,
                                  bool hasActiveBaseline, bool visibleEventsEmpty);

// The control beside the search field in the history header.
enum class HistoryHeaderControl { snapshotPicker, none, timeWindow };
HistoryHeaderControl historyHeaderControl(WorkspaceDestination destination, bool hasActiveBaseline);

// The summary bar's text.
std::string historySummaryText(bool isStateComparison, std::int64_t visibleEvents);

// Marked here, translated where shown.
inline constexpr const char* comparingText = translatable("Comparing snapshots…");
inline constexpr const char* noSnapshotTitle = translatable("A reference point for your computer");
inline constexpr const char* noSnapshotDetail = translatable(
    "Save a snapshot, then explore its timeline or compare it with your latest observation.");
inline constexpr const char* coverageTitle = translatable("Coverage");
inline constexpr const char* coverageToolTip =
    translatable("Observation gaps and access limitations");

} // namespace kestrune
