/*
 * Loads and saves the map of measurement records as one JSON file. Loading reads and decodes in
 * one pass, so that a file that does not decode can be set aside; saving first trims the caller's
 * map, then writes that trimmed map out.
 */
#include "core/capture/StorageMeasurementCache.h"

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "core/platform/UnreadableFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kestrune {

StorageMeasurementCache decodeStorageMeasurementCache(std::string_view json) {
    return decodeJson<StorageMeasurementCache>(json);
}

std::string encodeStorageMeasurementCache(const StorageMeasurementCache& cache) {
    return encodeJson(cache);
}

StorageMeasurementCacheFile::StorageMeasurementCacheFile(std::string path, FileSystem& fs)
    : path_(std::move(path)), fs_(fs) {}

StorageMeasurementCacheFile::Loaded StorageMeasurementCacheFile::load(Date now) {
    Loaded loaded;
    // A damaged cache must not stop measuring for good: its records can all be measured again.
    loaded.setAsideName =
        Files::readDecodableStore(path_, maxFileBytes, now, fs_, [&](std::string& text) {
            readJsonDocument(text, [&](JsonValue& root) {
                // Assigned only once the whole map has been read, so a decoding error leaves the
                // cache empty rather than half filled.
                loaded.cache = root.read<StorageMeasurementCache>();
            });
        }).setAsideName;
    return loaded;
}

void StorageMeasurementCacheFile::save(StorageMeasurementCache& cache) {
    // Changes the caller's map before anything is written, so memory and file hold the same
    // records after a successful save.
    trim(cache);
    const std::string json = encodeStorageMeasurementCache(cache);
    const std::string folder = Paths::parent(path_);
    if (!folder.empty()) {
        Files::createDirectories(folder, fs_);
    }
    Files::writeAtomically(path_, json, fs_);
}

void StorageMeasurementCacheFile::trim(StorageMeasurementCache& cache) {
    // These pointers stay valid because the map is not altered until the final assignment, which
    // destroys the records they point to.
    std::vector<StorageMeasurementRecord*> records;
    records.reserve(cache.size());
    for (auto& [path, record] : cache) {
        records.push_back(&record);
    }
    const auto attempted = [](const StorageMeasurementRecord* record) {
        // Minus infinity sorts a record without an attempt behind every dated one, so it is
        // dropped first.
        return record->attemptedAt.value_or(Date(-std::numeric_limits<double>::infinity()));
    };
    // Newest first; equal times keep the map's key order, which makes the cut at the limit
    // repeatable.
    std::ranges::stable_sort(
        records, [&](const auto* a, const auto* b) { return attempted(a) > attempted(b); });
    if (records.size() > recordLimit) {
        records.resize(recordLimit);
    }
    StorageMeasurementCache kept;
    for (StorageMeasurementRecord* record : records) {
        // Two records of one item exist only in a file edited by hand; the newer one stays.
        kept.try_emplace(record->item->path, std::move(*record));
    }
    cache = std::move(kept);
}

} // namespace kestrune
