#include "core/journal/RepeatedRecords.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrune {

namespace {

// Lets `later` hold the list of names of `earlier` when both list the same names.
void shareNames(const SizesByName& earlier, SizesByName& later) {
    if (!later.sharesNamesWith(earlier) && later.sameNames(earlier)) {
        later = later.withNamesOf(earlier);
    }
}

// What a record of another value can take over from the earlier record of its item: the names of
// its breakdown.
template <class Record> void shareParts(const Record& /*earlier*/, Shared<Record>& /*later*/) {}

// The item of `earlier` (observed or measured) that equals `item` without being it; none when
// `item` is already one of them.
const Shared<StorageMeasurementItem>* equalItem(const StorageMeasurementRecord& earlier,
                                                const Shared<StorageMeasurementItem>& item) {
    const Shared<StorageMeasurementItem>* measured =
        earlier.measuredItem ? &*earlier.measuredItem : nullptr;
    if (item.sameAs(earlier.item) || (measured && item.sameAs(*measured))) {
        return nullptr;
    }
    if (earlier.item == item) {
        return &earlier.item;
    }
    return measured && *measured == item ? measured : nullptr;
}

// A size measured again usually describes the same item as before: the record then holds the
// earlier record's item and the names of its breakdown.
void shareParts(const StorageMeasurementRecord& earlier, Shared<StorageMeasurementRecord>& later) {
    const Shared<StorageMeasurementItem>* item = equalItem(earlier, later->item);
    const Shared<StorageMeasurementItem>* measured =
        later->measuredItem ? equalItem(earlier, *later->measuredItem) : nullptr;
    const bool names = earlier.breakdown && later->breakdown &&
                       !later->breakdown->sharesNamesWith(*earlier.breakdown) &&
                       later->breakdown->sameNames(*earlier.breakdown);
    if (!item && !measured && !names) {
        return;
    }
    StorageMeasurementRecord& record = later.edit();
    if (item) {
        record.item = *item;
    }
    if (measured) {
        record.measuredItem = *measured;
    }
    if (names) {
        shareNames(*earlier.breakdown, *record.breakdown);
    }
}

// Takes over each record of `earlier` that equals the record of `later` with the same key, and
// the parts of the others that repeat. A record usually keeps its place from one snapshot to the
// next, so that place is tried first.
template <class Record, class Key>
void shareEqual(const std::vector<Shared<Record>>& earlier, std::vector<Shared<Record>>& later,
                Key key) {
    std::unordered_map<std::string_view, const Shared<Record>*> byKey;
    for (std::size_t i = 0; i < later.size(); ++i) {
        Shared<Record>& record = later[i];
        const Shared<Record>* found = nullptr;
        if (i < earlier.size() && key(*earlier[i]) == key(*record)) {
            found = &earlier[i];
        } else {
            if (byKey.empty()) {
                byKey.reserve(earlier.size());
                for (const Shared<Record>& candidate : earlier) {
                    byKey.emplace(key(*candidate), &candidate);
                }
            }
            if (const auto at = byKey.find(key(*record)); at != byKey.end()) {
                found = at->second;
            }
        }
        if (!found) {
            continue;
        }
        if (*found == record) {
            record = *found;
        } else {
            shareParts(**found, record);
        }
    }
}

void shareEqual(const StorageMeasurementReport& earlier, StorageMeasurementReport& later) {
    shareEqual(earlier.records, later.records,
               [](const StorageMeasurementRecord& record) -> std::string_view {
                   return record.item->path;
               });
}

// True when `later` holds the list of `earlier` now. Sizes that changed over the same files take
// the earlier list of names.
bool shareEqual(const std::optional<Shared<FileSizes>>& earlier,
                std::optional<Shared<FileSizes>>& later) {
    if (!earlier || !later) {
        return false;
    }
    if (*earlier == *later) {
        later = earlier;
        return true;
    }
    if (!(*later)->sharesNamesWith(**earlier) && (*later)->sameNames(**earlier)) {
        later = Shared((*later)->withNamesOf(**earlier));
    }
    return false;
}

// The element of `items` with `path`, looked for at `index` first.
template <class Item>
const Item* withPath(const std::vector<Item>& items, std::size_t index, const std::string& path) {
    if (index < items.size() && items[index].path == path) {
        return &items[index];
    }
    for (const Item& item : items) {
        if (item.path == path) {
            return &item;
        }
    }
    return nullptr;
}

template <class Item>
const Item* withPath(const std::optional<std::vector<Item>>& items, std::size_t index,
                     const std::string& path) {
    return items ? withPath(*items, index, path) : nullptr;
}

} // namespace

void shareRepeatedRecords(const Snapshot& previous, Snapshot& snapshot) {
    shareEqual(previous.applications, snapshot.applications,
               [](const Application& application) -> std::string_view { return application.path; });
    shareEqual(previous.backgroundItems, snapshot.backgroundItems,
               [](const BackgroundItem& item) -> std::string_view { return item.path; });
    if (previous.applicationStorage && snapshot.applicationStorage) {
        shareEqual(*previous.applicationStorage, *snapshot.applicationStorage);
    }
    if (snapshot.folderStorage) {
        for (std::size_t i = 0; i < snapshot.folderStorage->size(); ++i) {
            FolderStorageReport& report = (*snapshot.folderStorage)[i];
            if (const FolderStorageReport* earlier =
                    withPath(previous.folderStorage, i, report.path)) {
                shareEqual(earlier->children, report.children);
                shareEqual(earlier->directFileSizes, report.directFileSizes);
            }
        }
    }
    for (std::size_t i = 0; i < snapshot.folders.size(); ++i) {
        FolderSize& folder = snapshot.folders[i];
        // A root's size is taken from its report, file list and all.
        const FolderStorageReport* report = withPath(snapshot.folderStorage, i, folder.path);
        if (report && shareEqual(report->directFileSizes, folder.directFileSizes)) {
            continue;
        }
        if (const FolderSize* earlier = withPath(previous.folders, i, folder.path)) {
            shareEqual(earlier->directFileSizes, folder.directFileSizes);
        }
    }
    for (std::size_t i = 0; i < snapshot.folders.size(); ++i) {
        FolderSize& folder = snapshot.folders[i];
        if (const FolderSize* earlier = withPath(previous.folders, i, folder.path)) {
            shareNames(earlier->breakdown, folder.breakdown);
        }
    }
}

} // namespace kestrune
