#pragma once

#include "app/model/WorkspaceDestination.h"
#include "core/platform/Date.h"
#include "core/platform/Uuid.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

struct Baseline;

// What the sidebar reads of the model.
struct SidebarInputs {
    WorkspaceDestination workspace = WorkspaceDestination::timeline;
    std::set<WorkspaceDestination> systemFilters;
    std::map<WorkspaceDestination, std::int64_t> counts;
    const std::vector<Baseline>* baselines = nullptr;
    std::optional<Uuid> activeBaselineID;
    bool busy = false;
    bool canRecord = true;
};

struct DestinationRow {
    WorkspaceDestination destination;
    std::string title;
    bool systemFilter; // a click toggles the filter instead of navigating
    bool selected;
    std::optional<std::string> badge; // the count with the locale's grouping; none without one
    std::string toolTip;

    friend bool operator==(const DestinationRow&, const DestinationRow&) = default;
};

struct DestinationRowGroup {
    std::string heading; // in capitals
    std::vector<DestinationRow> rows;
};

struct SnapshotRow {
    Uuid id;
    std::string name; // also the help text
    Date timestamp;
    bool active;

    friend bool operator==(const SnapshotRow&, const SnapshotRow&) = default;
};

// Everything the sidebar lists, worked out afresh at each change.
struct SidebarRows {
    std::vector<DestinationRowGroup> groups;
    // Newest first; equal times keep the journal's order.
    std::vector<SnapshotRow> snapshots;
    bool saveEnabled;
};

// A group's title as its heading shows it, in capitals.
std::string groupHeading(std::string_view title);

// Filters are selected by membership; every other row only while no filter is on.
SidebarRows sidebarRows(const SidebarInputs& inputs);

} // namespace kestrune
