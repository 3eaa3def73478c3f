/*
 * Works out what the sidebar lists as plain values, without widgets or access to the model.
 * sidebarRows walks the destination groups in their given order, builds a row for each
 * destination, then adds the snapshots and sorts them. The result depends on the inputs passed in,
 * and the rows can be compared with ==, which lets the widgets skip unchanged ones.
 */
#include "app/ui/workspace/SidebarRows.h"

#include "app/ui/kit/Formats.h"
#include "app/ui/workspace/DestinationTitles.h"
#include "core/journal/Baseline.h"
#include "core/journal/OneLineName.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <algorithm>

namespace kestrune {

namespace {

DestinationRow destinationRow(WorkspaceDestination destination, const SidebarInputs& in) {
    DestinationRow row;
    row.destination = destination;
    row.title = shownTitle(destination);
    row.systemFilter = isSystemFilter(destination);
    // With the timeline open and one filter on, only that filter's row is selected; once the
    // filter is off, the timeline's row is selected again.
    row.selected = row.systemFilter ? in.systemFilters.count(destination) > 0
                                    : in.workspace == destination && in.systemFilters.empty();
    // The presence of an entry decides, not its value: a count of 0 still gets a badge.
    if (const auto count = in.counts.find(destination); count != in.counts.end()) {
        row.badge = Formats::groupedInteger(count->second);
    }
    row.toolTip = row.title;
    if (row.systemFilter) {
        // TRANSLATORS: {destination} is a sidebar row's title, as "Applications".
        row.toolTip = fillIn(translate("Toggle {destination} in the timeline filter"),
                             {{"destination", row.title}});
    }
    return row;
}

} // namespace

std::string groupHeading(std::string_view title) {
    return Text::uppercased(shownGroupTitle(title));
}

SidebarRows sidebarRows(const SidebarInputs& in) {
    SidebarRows rows;
    for (const DestinationGroup& group : destinationGroups()) {
        DestinationRowGroup block{groupHeading(group.title), {}};
        for (WorkspaceDestination destination : group.destinations) {
            block.rows.push_back(destinationRow(destination, in));
        }
        rows.groups.push_back(std::move(block));
    }
    // A null list is allowed and gives no snapshot rows.
    if (in.baselines) {
        for (const Baseline& baseline : *in.baselines) {
            // The active ID alone does not mark a row; the snapshots workspace must be open too.
            // Filters play no part here, unlike in the destination rows.
            rows.snapshots.push_back({baseline.id, oneLineName(baseline.name),
                                      baseline.snapshot.timestamp,
                                      in.workspace == WorkspaceDestination::snapshots &&
                                          in.activeBaselineID == baseline.id});
        }
    }
    // The comparison is turned round to put later times first: times 10, 30, 30 become 30, 30, 10,
    // with the two equal ones in their former order.
    std::stable_sort(
        rows.snapshots.begin(), rows.snapshots.end(),
        [](const SnapshotRow& a, const SnapshotRow& b) { return b.timestamp < a.timestamp; });
    rows.saveEnabled = !in.busy && in.canRecord;
    return rows;
}

} // namespace kestrune
