#pragma once

#include "core/history/InstallationRecord.h"
#include "core/journal/Event.h"

#include <set>
#include <string>
#include <vector>

namespace kestrune {

struct InstallationPreview;

// What the import sheet lists and what Import hands on, for one state of the model.
struct ImportSelection {
    // The rows, as the timeline will show the preview's records (installationRunEvents): one per
    // APT run, its lead's record in `installationRecord` and the others folded, and one per record
    // of no run; a row whose records are all routine only when those are included.
    std::vector<Event> rows;
    // The records of the rows in their order, each row's lead first: choosing a row chooses all
    // of its records.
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
