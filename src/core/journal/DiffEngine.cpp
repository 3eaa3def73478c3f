/*
 * Compares two snapshots and lists what changed between them as Change values. compare runs one
 * pass after another, and they append to the same vector, so the order of the calls is the order
 * of the result. Applications and background items are paired by path, within folders that both
 * snapshots covered and outside paths that either one excluded. Folder sizes and free space are
 * held against thresholds, and Trash reports against item counts. isContentsChange also serves the
 * event texts, which keeps their wording in step with the detection here.
 */
#include "core/journal/DiffEngine.h"

#include "core/capture/AdditionalObservations.h"
#include "core/journal/StorageBreakdown.h"
#include "core/platform/Checked.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"
#include "core/platform/TrashFolder.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune::DiffEngine {

namespace {

using PathSet = std::set<std::string, std::less<>>;

// Distance without direction: 10 to 7 and 7 to 10 both give 3, so one threshold serves growth and
// shrinkage alike.
std::int64_t difference(std::int64_t before, std::int64_t after) {
    return Checked::abs(Checked::sub(after, before));
}

// True when some member of `set` followed by "/" begins `path`: each "/" of the path ends one
// candidate prefix.
bool underAny(std::string_view path, const PathSet& set) {
    // For "/opt/apps/x" the candidates are "", "/opt" and "/opt/apps". The whole path is not among
    // them, as no slash follows it. Candidates end just before a slash, so members are expected
    // without a trailing one.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        if (set.contains(path.substr(0, slash))) {
            return true;
        }
    }
    return false;
}

// Strictly below a root; the root itself is not covered.
bool covered(std::string_view path, const PathSet& roots) {
    return underAny(path, roots);
}

bool isExcluded(std::string_view path, const PathSet& excluded) {
    // Unlike a root, an excluded path is itself matched, along with what lies below it.
    return !excluded.empty() && (excluded.contains(path) || underAny(path, excluded));
}

PathSet intersection(const std::set<std::string>& a, const std::set<std::string>& b) {
    PathSet result;
    // std::set keeps both inputs sorted, which set_intersection requires. Results arrive in
    // ascending order, so inserting at the end is the right hint.
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                          std::inserter(result, result.end()));
    return result;
}

// Takes the union, whereas roots are intersected: a path that just one snapshot failed to read
// would otherwise look like an addition or a removal.
PathSet excludedPaths(const Snapshot& before, const Snapshot& after) {
    PathSet result;
    for (const Snapshot* snapshot : {&before, &after}) {
        if (snapshot->coverage.excludedPaths) {
            result.insert(snapshot->coverage.excludedPaths->begin(),
                          snapshot->coverage.excludedPaths->end());
        }
    }
    return result;
}

template <class Record> using PathIndex = std::vector<std::pair<std::string_view, const Record*>>;

// The records under `roots` and outside `excluded`, in byte order of their paths; the first record
// of a path wins.
template <class Record>
PathIndex<Record> indexByPath(const std::vector<Shared<Record>>& records, const PathSet& roots,
                              const PathSet& excluded) {
    PathIndex<Record> index;
    // Without a common root no record can be covered, so the walk is skipped.
    if (roots.empty()) {
        return index;
    }
    index.reserve(records.size());
    for (const Record& record : records) {
        if (covered(record.path, roots) && !isExcluded(record.path, excluded)) {
            // The index borrows the path and the record instead of copying them, so the snapshot
            // has to outlive it.
            index.emplace_back(record.path, &record);
        }
    }
    auto byPath = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Stability matters: unique keeps the first of equal neighbours, and a stable sort leaves
    // records of one path in their input order. With std::sort, which duplicate survives would be
    // unspecified.
    std::stable_sort(index.begin(), index.end(), byPath);
    index.erase(std::unique(index.begin(), index.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                index.end());
    return index;
}

// Each path of either index once, paired with its records, in ascending text order (code points
// of the composed text). Canonically equivalent paths are distinct files here: bytes order them.
template <class Record>
std::vector<std::pair<const Record*, const Record*>>
pairedInTextOrder(const PathIndex<Record>& earlier, const PathIndex<Record>& later) {
    struct Entry {
        std::string_view path;
        const Record* old = nullptr;
        const Record* current = nullptr;
    };
    std::vector<Entry> entries;
    entries.reserve(earlier.size() + later.size());
    // Both indexes are in byte order: one merge pass pairs equal paths.
    auto e = earlier.begin();
    auto l = later.begin();
    while (e != earlier.end() || l != later.end()) {
        // The end tests stand before the dereferences they guard. Earlier paths a, b and later
        // paths b, c give (a, none), (b, b) and (none, c).
        if (l == later.end() || (e != earlier.end() && e->first < l->first)) {
            entries.push_back({e->first, e->second, nullptr});
            ++e;
        } else if (e == earlier.end() || l->first < e->first) {
            entries.push_back({l->first, nullptr, l->second});
            ++l;
        } else {
            entries.push_back({l->first, e->second, l->second});
            ++e;
            ++l;
        }
    }
    // Byte order is already text order for composed paths, the usual case.
    auto inTextOrder = [](const Entry& a, const Entry& b) {
        const int order = Text::codePointCompare(a.path, b.path);
        // Canonically equivalent paths compare as 0, so their bytes break the tie; otherwise their
        // relative order after std::sort would be unspecified.
        return order != 0 ? order < 0 : a.path < b.path;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), inTextOrder)) {
        std::sort(entries.begin(), entries.end(), inTextOrder);
    }
    std::vector<std::pair<const Record*, const Record*>> pairs;
    pairs.reserve(entries.size());
    for (const Entry& entry : entries) {
        pairs.emplace_back(entry.old, entry.current);
    }
    return pairs;
}

void compareApplications(const Snapshot& before, const Snapshot& after, const PathSet& excluded,
                         std::vector<Change>& changes) {
    // A folder searched completely in just one snapshot says nothing about what changed in it:
    // comparing it could report applications as installed or removed that were merely not seen.
    const PathSet roots =
        intersection(before.coverage.applicationRoots, after.coverage.applicationRoots);
    const auto earlier = indexByPath(before.applications, roots, excluded);
    const auto later = indexByPath(after.applications, roots, excluded);
    for (const auto& [old, current] : pairedInTextOrder(earlier, later)) {
        if (!old) {
            changes.push_back(Change::applicationInstalled(*current));
        } else if (!current) {
            changes.push_back(Change::applicationRemoved(*old));
        } else if (old->bundleID != current->bundleID) {
            // Another application now lives at that path.
            changes.push_back(Change::applicationRemoved(*old));
            changes.push_back(Change::applicationInstalled(*current));
        } else if (old->version != current->version || old->build != current->build) {
            changes.push_back(Change::applicationUpdated(*old, *current));
        }
    }
}

// Whether BackgroundDefinition::changedKeys would list any key, without building the list: keys
// are listed when both sides were fingerprinted and some digest differs or exists on one side.
bool definitionsDiffer(const BackgroundItem& before, const BackgroundItem& after) {
    // A missing fingerprint on either side counts as no difference, so an item first fingerprinted
    // in the later snapshot is not reported for that alone.
    return before.definitionFingerprints && after.definitionFingerprints &&
           *before.definitionFingerprints != *after.definitionFingerprints;
}

// Pairs records as compareApplications does, but a different identifier at the same path gives one
// changed item here, not a removal followed by an addition.
void compareBackgroundItems(const Snapshot& before, const Snapshot& after, const PathSet& excluded,
                            std::vector<Change>& changes) {
    const PathSet roots =
        intersection(before.coverage.backgroundRoots, after.coverage.backgroundRoots);
    const auto earlier = indexByPath(before.backgroundItems, roots, excluded);
    const auto later = indexByPath(after.backgroundItems, roots, excluded);
    for (const auto& [old, current] : pairedInTextOrder(earlier, later)) {
        if (!old) {
            changes.push_back(Change::backgroundAdded(*current));
        } else if (!current) {
            changes.push_back(Change::backgroundRemoved(*old));
        } else if (old->identifier != current->identifier || old->program != current->program ||
                   definitionsDiffer(*old, *current)) {
            changes.push_back(Change::backgroundChanged(*old, *current));
        }
    }
}

bool trashEmptied(const FolderSize& before, const FolderSize& after) {
    // Comparing a missing count with 0 is false, so a Trash whose items were not counted does not
    // pass as empty.
    return after.isTrash() && after.itemCount == 0 && before.itemCount.has_value() &&
           *before.itemCount > 0;
}

void compareFolders(const Snapshot& before, const Snapshot& after, std::vector<Change>& changes) {
    std::map<std::string_view, const FolderSize*> earlier;
    for (const FolderSize& folder : before.folders) {
        // emplace keeps the first record of a path, as indexByPath does.
        earlier.emplace(folder.path, &folder);
    }
    for (const FolderSize& current : after.folders) {
        const auto found = earlier.find(current.path);
        if (found == earlier.end()) {
            // A folder measured on one side alone gives no change: without an earlier size there
            // is nothing to subtract, and folders found only in before are not visited.
            continue;
        }
        const FolderSize& previous = *found->second;
        const bool emptied = trashEmptied(previous, current);
        // A rolling total and a walked total are measured differently; only the emptied Trash
        // can still be told.
        if (previous.rollingMeasurement.value_or(false) !=
            current.rollingMeasurement.value_or(false)) {
            // A missing rollingMeasurement counts as walked. The count can be dereferenced because
            // emptied implies an earlier count above zero.
            if (emptied) {
                changes.push_back(Change::trashBecameEmpty(current.path, *previous.itemCount));
            }
            continue;
        }
        const std::int64_t threshold = current.isTrash() ? trashThreshold : folderThreshold;
        // The cheap tests stand first, since hasSignificantChildChange builds a whole breakdown.
        // emptied lets an emptied Trash through even when its size changed by less than the
        // threshold.
        if (difference(previous.bytes, current.bytes) >= threshold || emptied ||
            hasSignificantChildChange(previous, current)) {
            changes.push_back(Change::folderSizeChanged(previous, current));
        }
    }
}

void compareTrashReports(const Snapshot& before, const Snapshot& after,
                         std::vector<Change>& changes) {
    if (!after.folderStorage || !before.folderStorage || before.folderStorage->empty()) {
        return;
    }
    for (const FolderStorageReport& report : *after.folderStorage) {
        // A missing count also differs from 0 and is skipped, so the later report has to state
        // that the Trash is empty.
        if (!Paths::isTrashFolder(report.path) || report.itemCount != 0) {
            continue;
        }
        const auto previous =
            std::find_if(before.folderStorage->begin(), before.folderStorage->end(),
                         [&](const FolderStorageReport& r) { return r.path == report.path; });
        if (previous == before.folderStorage->end() || !previous->itemCount ||
            *previous->itemCount <= 0) {
            // Without an earlier count above zero there is no emptying to report. With 12 items
            // before and 0 now, 12 becomes the count the change carries.
            continue;
        }
        // The folder comparison reports a Trash whose earlier measurement counted its items.
        const bool measuredBefore =
            std::any_of(before.folders.begin(), before.folders.end(), [&](const FolderSize& f) {
                return f.path == report.path && f.itemCount.has_value() && *f.itemCount > 0;
            });
        // Without this test one emptying could enter the list twice, since compareFolders has its
        // own change for it.
        if (!measuredBefore) {
            changes.push_back(Change::trashBecameEmpty(report.path, *previous->itemCount));
        }
    }
}

void compareFreeSpace(const Snapshot& before, const Snapshot& after, std::vector<Change>& changes) {
    // Free space is comparable only on one and the same volume, so a missing or different volumeID
    // ends the comparison, as does a missing measurement.
    if (!before.freeBytes || !after.freeBytes || !before.volumeID || !after.volumeID ||
        *before.volumeID != *after.volumeID) {
        return;
    }
    if (difference(*before.freeBytes, *after.freeBytes) >= diskThreshold) {
        changes.push_back(Change::freeDiskSpaceChanged(*before.freeBytes, *after.freeBytes));
    }
}

} // namespace

bool hasSignificantChildChange(const FolderSize& before, const FolderSize& after) {
    if (after.isTrash()) {
        return false;
    }
    // The largest possible limit keeps the breakdown from being cut short, so a significant child
    // is not missed.
    const StorageBreakdown breakdown =
        StorageBreakdown::make(before, after, std::numeric_limits<std::int64_t>::max());
    if (!breakdown.isAvailable) {
        return false;
    }
    return std::any_of(breakdown.contributions.begin(), breakdown.contributions.end(),
                       [](const StorageContribution& contribution) {
                           // Files directly in the folder come under a key of their own and are
                           // not a child folder, so their change alone does not count. abs makes a
                           // loss weigh as much as a gain.
                           return contribution.name != FolderSize::directFilesKey &&
                                  Checked::abs(contribution.delta()) >= childFolderThreshold;
                       });
}

bool isContentsChange(const FolderSize& before, const FolderSize& after) {
    // A net change that reaches the folder threshold is a size change, even if children moved as
    // well. Below it, one child up 5 GB and another down 5 GB give a net of 0 and still make a
    // contents change, provided 5 GB reaches childFolderThreshold.
    if (after.isTrash() || difference(before.bytes, after.bytes) >= folderThreshold) {
        return false;
    }
    return hasSignificantChildChange(before, after);
}

std::vector<Change> compare(const Snapshot& before, const Snapshot& after) {
    std::vector<Change> changes;
    const PathSet excluded = excludedPaths(before, after);
    compareApplications(before, after, excluded, changes);
    compareBackgroundItems(before, after, excluded, changes);
    compareFolders(before, after, changes);
    compareTrashReports(before, after, changes);
    compareFreeSpace(before, after, changes);
    // Both captures must have recorded a system; one that appears on a single side gives no
    // change.
    if (before.operatingSystem && after.operatingSystem &&
        after.operatingSystem->differs(*before.operatingSystem)) {
        changes.push_back(
            Change::operatingSystemChanged(*before.operatingSystem, *after.operatingSystem));
    }
    // The loop keeps the returned list alive until it ends, so its elements can be moved out
    // instead of copied.
    for (Change& change :
         AdditionalObservations::compare(before.additionalReports, after.additionalReports)) {
        changes.push_back(std::move(change));
    }
    return changes;
}

} // namespace kestrune::DiffEngine
