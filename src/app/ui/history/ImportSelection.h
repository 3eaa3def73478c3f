#pragma once

#include "core/history/InstallationRecord.h"

#include <set>
#include <string>
#include <vector>

namespace kestrune {

struct InstallationPreview;

// What the import sheet lists and what Import hands on, for one state of the model.
struct ImportSelection {
    // The preview's records in order, routine ones only when they are included.
    std::vector<InstallationRecord> candidates;
    // The candidates the journal does not show yet, in the same order: neither imported nor
    // recorded by a package event.
    std::vector<InstallationRecord> newRecords;
};

// `importedIDs`: the records the journal holds; `recordedIDs`: those its package events show.
ImportSelection importSelection(const InstallationPreview* preview, bool includeRoutine,
                                const std::set<std::string>& importedIDs,
                                const std::set<std::string>& recordedIDs = {});
// "Import 1 Record", "Import 0 Records".
std::string importButtonTitle(std::size_t newRecords);

} // namespace kestrune
