#pragma once

#include "core/activity/EnvironmentActivity.h"
#include "core/activity/SystemActivity.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Turns successive inventories of volumes, displays and the thermal state into records: volumes
// mounted and unmounted, displays added, removed and reconfigured, and changes into and out of
// elevated thermal pressure ("serious" or "critical", exact case). The first inventory after
// construction or reset() is only a starting point.
class EnvironmentHistory {
public:
    // Volumes keyed by mount path, displays by display number as decimal text. An entry is
    // identified by its key alone.
    using Inventory = std::map<std::string, EnvironmentActivity>;

    void reset();

    // The records of the differences from the stored inventory, all dated `time`: volume records,
    // then display additions and removals, then display reconfigurations (each group in ascending
    // order of its keys as text, so "10" comes before "2"), then at most one thermal record.
    // The inventory then becomes the stored one.
    std::vector<SystemActivity> receive(const Inventory& volumes, const Inventory& displays,
                                        const std::string& thermal, Date time);

private:
    std::optional<Inventory> volumes_;
    std::optional<Inventory> displays_;
    std::optional<std::string> thermal_;
    // When the present period of elevated pressure began; absent while not elevated, and when
    // the period began before the starting point.
    std::optional<Date> elevatedSince_;
};

} // namespace kestrune
