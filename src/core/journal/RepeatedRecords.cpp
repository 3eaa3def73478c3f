#include "core/journal/RepeatedRecords.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrune {

namespace {

// Takes over each record of `earlier` that equals the record of `later` with the same key. A
// record usually keeps its place from one snapshot to the next, so that place is tried first.
template <class Record, class Key>
void shareEqual(const std::vector<Shared<Record>>& earlier, std::vector<Shared<Record>>& later,
                Key key) {
    std::unordered_map<std::string_view, const Shared<Record>*> byKey;
    for (std::size_t i = 0; i < later.size(); ++i) {
        Shared<Record>& record = later[i];
        if (i < earlier.size() && earlier[i] == record) {
            record = earlier[i];
            continue;
        }
        if (byKey.empty()) {
            byKey.reserve(earlier.size());
            for (const Shared<Record>& candidate : earlier) {
                byKey.emplace(key(*candidate), &candidate);
            }
        }
        const auto found = byKey.find(key(*record));
        if (found != byKey.end() && *found->second == record) {
            record = *found->second;
        }
    }
}

void shareEqual(const StorageMeasurementReport& earlier, StorageMeasurementReport& later) {
    shareEqual(earlier.records, later.records,
               [](const StorageMeasurementRecord& record) -> std::string_view {
                   return record.item.path;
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
}

} // namespace kestrune
