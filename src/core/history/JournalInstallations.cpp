/*
 * Merges newly read installation records into the journal, turns the stored list into timeline
 * events, and tells which records dpkg package events already show. importInstallations alone
 * changes the journal and leaves the list sorted, so installationEvents passes it on as it stands.
 * recordedByPackageEvents matches by name, version and time instead of by identity, but answers
 * with identities.
 */
#include "core/history/JournalInstallations.h"

#include "core/history/InstallationRuns.h"

#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace kestrune {

std::int64_t importInstallations(Journal& journal, const std::vector<InstallationRecord>& records) {
    // The merge works on a copy, and the journal changes only by the move at the end.
    std::vector<InstallationRecord> list =
        journal.importedInstallations.value_or(std::vector<InstallationRecord>{});
    std::unordered_set<std::string> seen;
    for (const InstallationRecord& record : list) {
        seen.insert(record.id());
    }
    std::int64_t added = 0;
    for (const InstallationRecord& record : records) {
        // The insertion fails both for a stored identity and for one added earlier in this batch,
        // so one set covers both kinds of duplicate.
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
    if (!journal.importedInstallations) {
        return {};
    }
    return installationRunEvents(*journal.importedInstallations);
}

} // namespace kestrune

namespace kestrune {

namespace {

struct Interval {
    Date from;
    Date through;
};

} // namespace

std::set<std::string> recordedByPackageEvents(const Journal& journal,
                                              const std::vector<InstallationRecord>& records) {
    // The package and version each of dpkg's package events went to, with its interval.
    std::map<std::pair<std::string_view, std::string_view>, std::vector<Interval>> shown;
    for (const Event& event : journal.events) {
        for (const Change& change : event.changes) {
            const auto* metadata = change.as<Change::MetadataChanged>();
            if (!metadata || !metadata->after ||
                metadata->after->kind != ObservedMetadata::Kind::package ||
                metadata->after->manager != ObservedMetadata::PackageManager::dpkg) {
                continue;
            }
            std::string_view name = metadata->after->name;
            name = name.substr(0, name.find(':'));
            // With a margin of 600 seconds, an event spanning seconds 1000 to 1600 accepts records
            // from 400 through 2200, both ends included.
            shown[{name, metadata->after->value}].push_back(
                {event.intervalStart.addingSeconds(-packageEventMarginSeconds),
                 event.timestamp.addingSeconds(packageEventMarginSeconds)});
        }
    }
    std::set<std::string> recorded;
    if (shown.empty()) {
        return recorded;
    }
    for (const InstallationRecord& record : records) {
        const auto found = shown.find({record.name, record.version});
        if (found == shown.end()) {
            continue;
        }
        for (const Interval& interval : found->second) {
            if (record.recordedAt >= interval.from && record.recordedAt <= interval.through) {
                recorded.insert(record.id());
                // One matching interval is enough, and stopping here avoids hashing the same
                // record again.
                break;
            }
        }
    }
    return recorded;
}

} // namespace kestrune
