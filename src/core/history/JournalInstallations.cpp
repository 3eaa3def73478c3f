#include "core/history/JournalInstallations.h"

#include <unordered_set>

namespace kestrune {

std::int64_t importInstallations(Journal& journal, const std::vector<InstallationRecord>& records) {
    std::vector<InstallationRecord> list =
        journal.importedInstallations.value_or(std::vector<InstallationRecord>{});
    std::unordered_set<std::string> seen;
    for (const InstallationRecord& record : list) {
        seen.insert(record.id());
    }
    std::int64_t added = 0;
    for (const InstallationRecord& record : records) {
        if (seen.insert(record.id()).second) {
            list.push_back(record);
            ++added;
        }
    }
    sortByRecordingTime(list, RecordingOrder::oldestFirst);
    journal.importedInstallations = std::move(list);
    return added;
}

std::vector<Event> installationEvents(const Journal& journal) {
    std::vector<Event> events;
    if (!journal.importedInstallations) {
        return events;
    }
    events.reserve(journal.importedInstallations->size());
    for (const InstallationRecord& record : *journal.importedInstallations) {
        events.push_back(record.event());
    }
    return events;
}

} // namespace kestrune
