/*
 * Works out which observed metadata changed between two captures. compare() pairs each complete
 * later report with an earlier one of the same scope, indexes the items of both by path and goes
 * through the paths of either side. Diagnostics and snaps have rules of their own. The indexes
 * hold pointers into the given reports; items are copied when a change is recorded.
 */
#include "core/capture/AdditionalObservations.h"

#include "core/capture/PackageFiles.h"
#include "core/platform/TextSort.h"

#include <map>
#include <string>
#include <utility>

namespace kestrune::AdditionalObservations {

namespace {

using EntryMap = std::map<std::string, const ObservedMetadata*>;

// The map points into report.items, so the report has to outlive it and stay unmodified.
EntryMap entriesByPath(const MetadataReport& report) {
    EntryMap entries;
    for (const ObservedMetadata& item : report.items) {
        entries.emplace(item.path, &item); // the first entry of a path wins
    }
    return entries;
}

const MetadataReport* firstCompleteReport(const std::vector<MetadataReport>& reports,
                                          const std::string& scope) {
    for (const MetadataReport& report : reports) {
        if (report.complete && report.scope == scope) {
            return &report;
        }
    }
    return nullptr;
}

// The paths of both maps once each, in ascending text order.
std::vector<const std::string*> sortedUnion(const EntryMap& earlier, const EntryMap& later) {
    std::vector<const std::string*> paths;
    paths.reserve(earlier.size() + later.size());
    for (const auto& [path, item] : earlier) {
        paths.push_back(&path);
    }
    // The collected pointers refer to the keys of the two maps, so both maps must live as long as
    // the result is used.
    for (const auto& [path, item] : later) {
        if (!earlier.contains(path)) {
            paths.push_back(&path);
        }
    }
    Text::sortByCodePoints(paths,
                           [](const std::string* path) -> std::string_view { return *path; });
    return paths;
}

const ObservedMetadata* find(const EntryMap& entries, const std::string& path) {
    const auto found = entries.find(path);
    return found == entries.end() ? nullptr : found->second;
}

std::optional<ObservedMetadata> copy(const ObservedMetadata* item) {
    return item ? std::optional<ObservedMetadata>(*item) : std::nullopt;
}

// A snap whose revision was mounted on one side and not on the other, at the same revision: its
// value reads differently ("2.0 (3)", "revision 3") though nothing was installed.
bool sameSnapRevision(const ObservedMetadata& before, const ObservedMetadata& after) {
    if (before.kind != ObservedMetadata::Kind::package ||
        before.manager != ObservedMetadata::PackageManager::snap ||
        after.manager != ObservedMetadata::PackageManager::snap) {
        return false;
    }
    constexpr std::string_view unmounted = "revision ";
    // With the same form on both sides the plain difference in value stands. "2.0 (3)" against
    // "revision 3" goes on to the revision check, which finds 3 twice and reports no change.
    if (before.value.starts_with(unmounted) == after.value.starts_with(unmounted)) {
        return false;
    }
    const auto revision = PackageFiles::snapValueRevision(before.value);
    return revision && revision == PackageFiles::snapValueRevision(after.value);
}

} // namespace

std::vector<Change> compare(const std::optional<std::vector<MetadataReport>>& before,
                            const std::optional<std::vector<MetadataReport>>& after) {
    std::vector<Change> changes;
    // An empty earlier list needs no test of its own: no scope finds a partner in it, so nothing
    // is reported.
    if (!before || !after || after->empty()) {
        return changes;
    }
    for (const MetadataReport& later : *after) {
        if (!later.complete) {
            continue;
        }
        const MetadataReport* earlier = firstCompleteReport(*before, later.scope);
        if (!earlier) {
            continue;
        }
        const EntryMap earlierEntries = entriesByPath(*earlier);
        const EntryMap laterEntries = entriesByPath(later);
        for (const std::string* path : sortedUnion(earlierEntries, laterEntries)) {
            const ObservedMetadata* b = find(earlierEntries, *path);
            const ObservedMetadata* a = find(laterEntries, *path);
            // The path comes from one of the two maps, so b is set whenever a is null.
            const ObservedMetadata::Kind kind = a ? a->kind : b->kind;
            // A diagnostic that is gone or has a new value is passed over here, before the general
            // comparison can record it.
            if (kind == ObservedMetadata::Kind::diagnostic) {
                if (!b && a) {
                    changes.push_back(Change::metadataChanged(std::nullopt, *a));
                }
                continue;
            }
            if (!b || !a || (b->value != a->value && !sameSnapRevision(*b, *a))) {
                changes.push_back(Change::metadataChanged(copy(b), copy(a)));
            }
        }
    }
    return changes;
}

} // namespace kestrune::AdditionalObservations
