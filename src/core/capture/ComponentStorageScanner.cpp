/*
 * Turns a list of items into dated size records by merging them with the cache, ordering the ones
 * that are due and giving them time slices. collect drives this: it takes a size already found in
 * the running capture or steps the item's walk through measureSlice, then hands the result to
 * recordAttempt and saves before going on. collectFolder lists a root and passes its child folders
 * to collect. The cursors, capture sizes and cache are shared under one mutex, which is let go
 * around slow file-system work, so whatever was read from them before such a gap may have changed
 * after it.
 */
#include "core/capture/ComponentStorageScanner.h"

#include "core/capture/FolderListing.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace kestrune {

namespace {

// A batch ends after 25 ms or 1024 steps, whichever comes first; a 1 ms sleep follows, and the
// slice's deadline is looked at again before the next batch.
constexpr double batchSeconds = 0.025;
constexpr int batchSteps = 1024;
constexpr double pauseSeconds = 0.001;

// 15 s, doubled for each failed attempt in a row up to three, at most 120 s and at most what is
// left. A count below 0 (from an edited file) counts as 0.
double sliceSeconds(std::int64_t attempts, double remaining) {
    // Clamping first keeps the shift count within 0 to 3. Attempts of 0, 1, 2 and 3 give 15, 30,
    // 60 and 120 s; with only 40 s left, 2 attempts give 40 s instead of 60.
    const std::int64_t doublings = std::clamp<std::int64_t>(attempts, 0, 3);
    return std::min({15.0 * static_cast<double>(1 << doublings), 120.0, remaining});
}

bool isFresh(const StorageMeasurementRecord& record, Date start, double refreshInterval) {
    return record.matchesObservedMetadata() && record.measuredAt &&
           start.secondsSince(*record.measuredAt) < refreshInterval;
}

StorageMeasurementRecord newRecord(const StorageMeasurementItem& item) {
    StorageMeasurementRecord record;
    record.item = item;
    return record;
}

// The largest entries first; equal sizes by name in ascending text order.
std::vector<std::pair<std::string, std::int64_t>> inBreakdownOrder(const SizesByName& breakdown) {
    std::vector<std::pair<std::string, std::int64_t>> entries;
    entries.reserve(breakdown.size());
    for (const auto& [name, bytes] : breakdown) {
        entries.emplace_back(name, bytes);
    }
    // Ties need a fixed order because recordAttempt cuts the list at breakdownLimit: without one,
    // equal sizes at the cut could swap in and out of the record between measurements.
    std::ranges::sort(entries, [](const auto& a, const auto& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return Text::codePointLess(a.first, b.first);
    });
    return entries;
}

} // namespace

// The floor of 1 matters to measureSlice: with 0 allowed steps each slice would end as paused
// without moving its walk.
ComponentStorageScanner::ComponentStorageScanner(std::string cachePath,
                                                 std::int64_t entriesPerSlice, Clock& clock,
                                                 FileSystem& fs, FileTreeSystem& tree)
    : file_(std::move(cachePath), fs), entriesPerSlice_(std::max<std::int64_t>(entriesPerSlice, 1)),
      clock_(clock), tree_(tree) {}

void ComponentStorageScanner::beginCapture() {
    std::lock_guard lock(mutex_);
    captureActive_ = true;
    captureSizes_.clear();
}

void ComponentStorageScanner::endCapture() {
    std::lock_guard lock(mutex_);
    // Clearing the flag also keeps a collection that is still running from adding further sizes,
    // since the flag is read again under the lock before sizes are stored.
    captureActive_ = false;
    captureSizes_.clear();
}

void ComponentStorageScanner::retainCursors(const std::vector<std::string>& roots) {
    std::vector<std::string> rootPaths;
    for (const std::string& root : roots) {
        // Resolving links asks the file system, so it is done before the lock is taken.
        rootPaths.push_back(Paths::resolvingSymlinks(root));
    }
    std::lock_guard lock(mutex_);
    // A cursor and its item are dropped together. A slice that is stepping a dropped walk holds
    // its own reference and runs to its end; if it does not finish, the next attempt starts a new
    // walk.
    std::erase_if(cursors_, [&](const auto& cursor) {
        const bool kept = std::ranges::any_of(rootPaths, [&](const std::string& root) {
            return Paths::isInside(cursor.first, root);
        });
        if (!kept) {
            cursorItems_.erase(cursor.first);
        }
        return !kept;
    });
}

std::optional<std::string> ComponentStorageScanner::keptUnreadableCache() const {
    std::lock_guard lock(mutex_);
    return keptUnreadable_;
}

std::optional<std::string> ComponentStorageScanner::takeUnreportedUnreadableCache() {
    std::lock_guard lock(mutex_);
    if (!keptUnreadable_ || keptUnreadableReported_) {
        return std::nullopt;
    }
    keptUnreadableReported_ = true;
    return keptUnreadable_;
}

bool ComponentStorageScanner::isCaptureActive() const {
    std::lock_guard lock(mutex_);
    return captureActive_;
}

std::map<std::string, FolderSize> ComponentStorageScanner::captureSizes() const {
    std::lock_guard lock(mutex_);
    return captureSizes_;
}

std::vector<std::string> ComponentStorageScanner::cursorPaths() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& [path, cursor] : cursors_) {
        paths.push_back(path);
    }
    return paths;
}

void ComponentStorageScanner::loadCacheIfNeeded() {
    if (cache_) {
        return;
    }
    // If load throws, cache_ stays unset: the next collection loads again, and save has nothing to
    // write over the file.
    StorageMeasurementCacheFile::Loaded loaded = file_.load(clock_.now());
    cache_ = std::move(loaded.cache);
    if (loaded.setAsideName) {
        keptUnreadable_ = std::move(loaded.setAsideName);
        keptUnreadableReported_ = false;
    }
}

void ComponentStorageScanner::save() {
    if (cache_) {
        file_.save(*cache_);
    }
}

StorageMeasurementReport
ComponentStorageScanner::collect(const std::vector<StorageMeasurementItem>& items, double seconds,
                                 double refreshInterval, const Measure& measure,
                                 std::stop_token stop) {
    // The lock can be released and taken again, because measureSlice and a substitute measure run
    // partly or wholly without it.
    std::unique_lock lock(mutex_);
    loadCacheIfNeeded();
    const Date observedAt = clock_.now();

    std::map<std::string, StorageMeasurementRecord> working;
    for (const StorageMeasurementItem& item : items) {
        StorageMeasurementRecord record = newRecord(item);
        // A cached record counts only if its identifier is the same; another item at the same path
        // starts with an empty record. Only item is replaced by what was just observed, while
        // measuredItem still says what the stored size was measured from.
        if (auto cached = cache_->find(item.path);
            cached != cache_->end() && cached->second.item->identifier == item.identifier) {
            record = cached->second;
            record.item = item;
        }
        working.insert_or_assign(item.path, std::move(record));
    }

    std::vector<const StorageMeasurementRecord*> stale;
    for (const auto& [path, record] : working) {
        if (!isFresh(record, observedAt, refreshInterval)) {
            stale.push_back(&record);
        }
    }
    // An item that was never attempted sorts as minus infinity, so it comes before one tried at
    // 09:00, which comes before one tried at 10:00. Items cut off by the time budget therefore
    // move ahead of those just tried.
    const auto attempted = [](const StorageMeasurementRecord* record) {
        return record->attemptedAt.value_or(Date(-std::numeric_limits<double>::infinity()));
    };
    std::ranges::sort(stale, [&](const auto* a, const auto* b) {
        if (attempted(a) != attempted(b)) {
            return attempted(a) < attempted(b);
        }
        return Text::codePointLess(a->item->path, b->item->path);
    });
    // The queue holds paths rather than the pointers, since the loop below replaces records in
    // working.
    std::vector<std::string> queue;
    for (const StorageMeasurementRecord* record : stale) {
        queue.push_back(record->item->path);
    }

    const double deadline = clock_.continuousNow() + seconds;
    for (const std::string& path : queue) {
        if (stop.stop_requested()) {
            break;
        }
        const double remaining = deadline - clock_.continuousNow();
        // The negated test also ends the loop on a NaN budget, which a test for remaining <= 0
        // would let through.
        if (!(remaining > 0)) {
            break;
        }
        // Another collection measures it (its walk may wait on a folder that never answers): it
        // is reported as it stands, and the two never step one walk at once.
        if (measuring_.contains(path)) {
            continue;
        }
        // The attempt changes a copy, so a stop can leave the loop with working and the cache as
        // they were.
        StorageMeasurementRecord record = working.at(path);
        const Date started = clock_.now();
        lastVisited_ = 0;
        std::optional<StorageMeasurementResult> result;
        // An earlier walk in this capture may already have completed this folder as one of its
        // subfolders. Its size is then recorded like a measured one, with a new date and no
        // visited entries.
        if (auto reused = captureSizes_.find(path);
            captureActive_ && reused != captureSizes_.end()) {
            result = reused->second;
            if (stop.stop_requested()) {
                break;
            }
        } else {
            const double slice = sliceSeconds(record.attempts, remaining);
            // Every way out lets go of the item, under the lock.
            struct Measuring {
                std::unique_lock<std::mutex>& lock;
                std::set<std::string>& measuring;
                const std::string& path;
                ~Measuring() {
                    // A throw may arrive here while the lock is free, and measuring_ must not be
                    // changed without it. The guard is declared after lock, so it is destroyed
                    // first and can still use it.
                    if (!lock.owns_lock()) {
                        lock.lock();
                    }
                    measuring.erase(path);
                }
            } measuring{lock, measuring_, path};
            measuring_.insert(path);
            if (measure) {
                lock.unlock();
                result = measure(path, slice, stop);
                lock.lock();
            } else {
                result = measureSlice(record.item, slice, stop, lock);
            }
            // A stop is not counted as a failure: the result is dropped and attempts stays as it
            // was, so the next slice is not lengthened.
            if (stop.stop_requested()) {
                break;
            }
        }
        recordAttempt(record, *result, started, clock_.now());
        // working gets a copy before the record is moved into the cache. Saving after each item
        // means that a later stop or throw does not lose the attempts already made.
        working.insert_or_assign(path, record);
        cache_->insert_or_assign(path, std::move(record));
        save();
    }

    StorageMeasurementReport report;
    report.observedAt = observedAt;
    for (auto& [path, record] : working) {
        report.records.push_back(std::move(record));
    }
    // The records arrive in path order from the map, and the stable sort keeps that order among
    // names that compare as equal.
    std::ranges::stable_sort(report.records, [](const auto& a, const auto& b) {
        return Text::localizedStandardLess(a->item->name, b->item->name);
    });
    return report;
}

FolderStorageReport ComponentStorageScanner::collectFolder(std::string_view path, double seconds,
                                                           std::stop_token stop) {
    // The listing touches nothing of the scanner, so it runs without the lock.
    FolderListing listing = FolderListing::read(path, stop, clock_, tree_);
    // Time spent listing comes out of the same budget: of 60 s, a listing that took 4 s leaves 56
    // s. With 0 left, collect attempts nothing but still reports what the cache holds for the
    // children.
    double remaining = seconds - (clock_.continuousNow() - listing.startedAt);
    if (!(remaining > 0)) {
        remaining = 0;
    }
    StorageMeasurementReport children = collect(listing.folders, remaining, 0, {}, stop);

    FolderStorageReport report;
    report.name = Paths::lastComponent(listing.rootPath);
    if (report.name == ".Trash") {
        report.name = "Trash";
    }
    report.path = std::move(listing.rootPath);
    report.directFileBytes = listing.directFileBytes;
    report.children = std::move(children);
    report.sampledAt = clock_.now();
    report.itemCount = listing.itemCount;
    report.directAllocatedBytes = listing.directAllocatedBytes;
    report.directFileSizes = Shared(FileSizes(std::move(listing.directFileSizes)));
    return report;
}

void ComponentStorageScanner::recordAttempt(StorageMeasurementRecord& record,
                                            const StorageMeasurementResult& result, Date started,
                                            Date ended) {
    record.attemptedAt = ended;
    record.lastAttemptDuration = ended.secondsSince(started);
    record.visitedEntries = lastVisited_;
    // A failure leaves bytes, breakdown, measuredAt and measuredItem alone, so the last good size
    // stays available with its own date.
    if (const auto* failure = std::get_if<StorageMeasurementFailure>(&result)) {
        record.issue = std::string(toRaw(*failure));
        // The inner clamp repairs a count out of range before 1 is added, so the addition cannot
        // overflow: -5 becomes 1, and 3 stays 3.
        record.attempts =
            std::min<std::int64_t>(std::clamp<std::int64_t>(record.attempts, 0, 3) + 1, 3);
        return;
    }
    const FolderSize& size = std::get<FolderSize>(result);
    auto entries = inBreakdownOrder(size.breakdown);
    // Completeness is decided before the cut. With 300 entries the record keeps the largest 256
    // and is marked incomplete, while bytes still covers the whole folder.
    record.breakdownComplete = entries.size() <= breakdownLimit;
    if (entries.size() > breakdownLimit) {
        entries.resize(breakdownLimit);
    }
    record.breakdown = SizesByName(std::move(entries));
    record.bytes = size.bytes;
    record.allocatedBytes = size.allocatedBytes;
    record.measuredAt = ended;
    if (captureActive_) {
        // The capture gets the full size with its uncut breakdown, not the shortened record.
        captureSizes_.insert_or_assign(record.item->path, size);
    }
    record.measuredItem = record.item;
    record.issue.reset();
    record.attempts = 0;
}

// Must be called with the lock held and returns with it held. The caller has put the path in
// measuring_, which keeps other collections off this walk whenever the lock is free. Running out
// of time or steps, or being cancelled, keeps the cursor for the next attempt; a result from the
// walk itself, size or failure, removes it.
StorageMeasurementResult ComponentStorageScanner::measureSlice(const StorageMeasurementItem& item,
                                                               double seconds,
                                                               const std::stop_token& stop,
                                                               std::unique_lock<std::mutex>& lock) {
    const std::string& path = item.path;
    // A changed item (a new version, a new date) is measured from the start.
    if (auto opened = cursorItems_.find(path);
        opened == cursorItems_.end() || opened->second != item) {
        cursors_.erase(path);
    }
    std::shared_ptr<StorageTraversal> walk;
    if (const auto found = cursors_.find(path); found != cursors_.end()) {
        walk = found->second;
    } else {
        // If opening fails, this entry stays without a cursor, and the next attempt simply opens
        // again.
        cursorItems_.insert_or_assign(path, item);
        // Opening reads the folder's status, which a folder that never answers never gives:
        // other operations go on meanwhile.
        lock.unlock();
        std::shared_ptr<StorageTraversal> opened =
            StorageTraversal::make(path, walkEntryLimit, tree_);
        lock.lock();
        if (!opened) {
            return StorageMeasurementFailure::unavailable;
        }
        walk = std::move(opened);
        cursors_.insert_or_assign(path, walk);
    }
    // The walk counts across slices, so the difference is this slice's share: 30,000 at the start
    // and 42,000 at the end give 12,000 visited entries.
    const std::int64_t startCount = walk->count();
    const double deadline = clock_.continuousNow() + seconds;
    std::int64_t steps = 0;
    std::optional<StorageMeasurementResult> result;
    bool walkEnded = false;
    for (;;) {
        if (stop.stop_requested()) {
            result = StorageMeasurementFailure::cancelled;
            break;
        }
        const double now = clock_.continuousNow();
        if (now >= deadline) {
            result = StorageMeasurementFailure::timeLimit;
            break;
        }
        // With 10 ms left in the slice, the batch gets 10 ms rather than 25.
        const double batchEnd = std::min(now + batchSeconds, deadline);
        // The lock is free while the walk steps (a step may wait on a folder that never answers)
        // and while it pauses: other operations and collections of other items run meanwhile.
        lock.unlock();
        for (int taken = 0; taken < batchSteps && steps < entriesPerSlice_; ++taken) {
            ++steps;
            // The step comes before the two checks, so a batch makes at least one step of progress
            // even if its time is already up.
            if ((result = walk->step()) || stop.stop_requested() ||
                clock_.continuousNow() >= batchEnd) {
                break;
            }
        }
        // The sleep is skipped when the slice is over anyway; slept is false only if sleep itself
        // returned false, which is treated as a cancellation below.
        const bool slept = result || steps >= entriesPerSlice_ || clock_.sleep(pauseSeconds, stop);
        lock.lock();
        // Looked at before the step limit, so a walk that ends on its last allowed step counts as
        // ended, not paused.
        if (result) {
            walkEnded = true;
            break;
        }
        if (steps >= entriesPerSlice_) {
            result = StorageMeasurementFailure::paused;
            break;
        }
        if (!slept) {
            result = StorageMeasurementFailure::cancelled;
            break;
        }
    }
    if (walkEnded) {
        // captureActive_ is read after the walk, as the capture may have ended meanwhile. A failed
        // walk shares none of its subfolder sizes.
        if (captureActive_ && std::holds_alternative<FolderSize>(*result)) {
            for (const auto& [completed, size] : walk->completedSizes()) {
                if (captureSizes_.size() < captureSizesLimit) {
                    captureSizes_.insert_or_assign(completed, size);
                }
            }
        }
        cursors_.erase(path);
        cursorItems_.erase(path);
    }
    lastVisited_ = walk->count() - startCount;
    // The walk may still be reading ahead, in a folder that does not answer too: it is stopped
    // with the lock free, as it is stepped. One kept for a later slice, perhaps many, must not
    // hold descriptors or threads until then.
    lock.unlock();
    // The cursor was erased above, so this lets go of the slice's own reference while the lock is
    // free. A kept walk is still protected by measuring_ until collect's guard runs.
    if (walkEnded) {
        walk.reset();
    } else {
        walk->closeDescriptors();
    }
    lock.lock();
    return std::move(*result);
}

} // namespace kestrune
