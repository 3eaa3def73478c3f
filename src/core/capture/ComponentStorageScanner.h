#pragma once

#include "core/capture/FolderStorageReport.h"
#include "core/capture/StorageMeasurement.h"
#include "core/capture/StorageMeasurementCache.h"
#include "core/capture/StorageMeasurementFailure.h"
#include "core/capture/StorageTraversal.h"
#include "core/journal/FolderSize.h"
#include "core/platform/Clock.h"
#include "core/platform/FileTree.h"
#include "core/platform/Files.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Measures application bundles and the child folders of storage roots, spreading each
// measurement over as many captures as it takes. It keeps the latest record of every item in its
// cache file, the unfinished walks ("cursors") in memory, so that the next attempt on an item
// goes on where the last one stopped, and, during a capture, the sizes of folders completed in
// it, so that later items of the same capture need no second walk.
//
// Its operations run one at a time under the scanner's lock. A collection lets go of the lock
// while a walk opens, steps and pauses between batches (and while a substitute measuring function
// runs), since a step can wait for good on a folder that never answers: beginCapture, endCapture,
// retainCursors and other collections run meanwhile. Two collections never measure one item at
// once: a collection leaves an item that another one is measuring as it stands.
//
// Its cache file is written only after a successful load (a file that cannot be read is never
// overwritten) and only by collections; destroying the scanner writes nothing.
class ComponentStorageScanner {
public:
    // Every walk opened by the scanner stops with `entryLimit` beyond this many entries.
    static constexpr std::int64_t walkEntryLimit = 5'000'000;
    // A successful walk adds its completed subfolders to the capture's sizes only while they
    // hold fewer than this many.
    static constexpr std::size_t captureSizesLimit = 50'000;
    // A record keeps this many of its largest breakdown entries.
    static constexpr std::size_t breakdownLimit = 256;

    // A substitute for the scanner's own slice measurement: the item's path and the slice's
    // seconds. It runs without the scanner's lock.
    using Measure = std::function<StorageMeasurementResult(const std::string& path, double seconds,
                                                           std::stop_token stop)>;

    // `cachePath`: the cache file. entriesPerSlice below 1 counts as 1: the most walk steps one
    // slice of one item may take. Reads nothing from disk.
    ComponentStorageScanner(std::string cachePath, std::int64_t entriesPerSlice,
                            Clock& clock = systemClock(), FileSystem& fs = FileSystem::real(),
                            FileTreeSystem& tree = FileTreeSystem::real());
    ComponentStorageScanner(const ComponentStorageScanner&) = delete;
    ComponentStorageScanner& operator=(const ComponentStorageScanner&) = delete;

    // Marks a capture as active (or still active) and empties the capture's sizes.
    void beginCapture();
    // Marks the capture as over and empties the capture's sizes.
    void endCapture();

    // Drops every unfinished walk whose item path is neither one of the roots nor inside one
    // (after each root's symbolic links are resolved and it is standardised). No roots drops all.
    void retainCursors(const std::vector<std::string>& roots);

    // One record per distinct item path (the later item wins), in the order a file browser
    // shows their names. Records measured less than refreshInterval seconds before the call that
    // still match their item are reported as they are; the others are attempted, those tried
    // longest ago first, one slice each while `seconds` last (15 s doubling with each failure in
    // a row, at most 120 s), and each attempt is saved at once. Measurement failures are stored in
    // the records, not thrown. A stop ends the call before the next item, or after the running
    // one without recording it, and returns the report as it stands. An item that another
    // collection is measuring is reported as it stands, not attempted.
    //
    // Throws FileError when the cache file cannot be read (it is left alone and the next
    // collection tries again), and FileError or EncodingError when it cannot be saved. A cache file
    // that reads but does not decode is kept aside (keptUnreadableCache()) and the collection goes
    // on from an empty cache.
    StorageMeasurementReport collect(const std::vector<StorageMeasurementItem>& items,
                                     double seconds, double refreshInterval,
                                     const Measure& measure = {}, std::stop_token stop = {});

    // The report of one storage root: its direct entries as FolderListing::read lists them
    // (within the listing's own limits), then its child folders collected with what is left of
    // `seconds` (never below 0) and a refresh interval of 0, so that every child is due. Throws
    // StorageMeasurementError when the listing fails, which leaves the scanner untouched, and
    // whatever collect throws.
    FolderStorageReport collectFolder(std::string_view path, double seconds,
                                      std::stop_token stop = {});

    // The name the load kept a cache file that did not decode under, beside the cache, if it
    // did; measuring then started from an empty cache.
    std::optional<std::string> keptUnreadableCache() const;
    // The same, once: the capture that first asks reports it; later ones get nothing.
    std::optional<std::string> takeUnreportedUnreadableCache();

    std::int64_t entriesPerSlice() const { return entriesPerSlice_; }
    bool isCaptureActive() const;
    std::map<std::string, FolderSize> captureSizes() const;
    // The item paths of the unfinished walks.
    std::vector<std::string> cursorPaths() const;

private:
    friend class ComponentStorageScannerProbe;

    void loadCacheIfNeeded();
    void save();
    StorageMeasurementResult measureSlice(const StorageMeasurementItem& item, double seconds,
                                          const std::stop_token& stop,
                                          std::unique_lock<std::mutex>& lock);
    void recordAttempt(StorageMeasurementRecord& record, const StorageMeasurementResult& result,
                       Date started, Date ended);

    StorageMeasurementCacheFile file_;
    const std::int64_t entriesPerSlice_;
    Clock& clock_;
    FileTreeSystem& tree_;

    mutable std::mutex mutex_;
    std::optional<StorageMeasurementCache> cache_;
    std::optional<std::string> keptUnreadable_;
    bool keptUnreadableReported_ = false;
    // Shared so that a walk dropped while its slice pauses stays alive until the slice ends.
    std::map<std::string, std::shared_ptr<StorageTraversal>> cursors_;
    std::map<std::string, StorageMeasurementItem> cursorItems_;
    // The items whose measurement runs now, in whichever collection.
    std::set<std::string> measuring_;
    bool captureActive_ = false;
    std::map<std::string, FolderSize> captureSizes_;
    std::int64_t lastVisited_ = 0;
};

} // namespace kestrune
