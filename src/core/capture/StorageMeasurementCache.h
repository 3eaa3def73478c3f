#pragma once

#include "core/capture/StorageMeasurement.h"
#include "core/platform/Files.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Item path → the latest measurement record of that item.
using StorageMeasurementCache = std::map<std::string, StorageMeasurementRecord>;

// The document of "storage-measurements.json": one JSON object from item path to record. Throws
// DecodingError for anything else; keys are kept as they are, not compared with the records.
StorageMeasurementCache decodeStorageMeasurementCache(std::string_view json);
std::string encodeStorageMeasurementCache(const StorageMeasurementCache& cache);

// The measurement cache file: where the storage scanner keeps its records between runs.
// Not safe for concurrent use; its owner serialises the calls.
class StorageMeasurementCacheFile {
public:
    static constexpr std::string_view fileName = "storage-measurements.json";
    // The most records a save keeps: those attempted most recently.
    static constexpr std::size_t recordLimit = 10'000;
    // The largest file a load reads, far above what recordLimit records with full breakdowns
    // take in practice.
    static constexpr std::size_t maxFileBytes = 256 * 1024 * 1024;

    struct Loaded {
        StorageMeasurementCache cache;
        // The name a file that read but did not decode was kept under beside the cache
        // (Files::keepUnreadable); the cache then starts empty.
        std::optional<std::string> setAsideName;
    };

    explicit StorageMeasurementCacheFile(std::string path, FileSystem& fs = FileSystem::real());

    const std::string& path() const { return path_; }

    // The records in the file; none when there is no file. A file that cannot be read (a FIFO or
    // a device in its place included) throws FileError and is left alone. A file that reads but
    // does not decode, or holds more than maxFileBytes, is kept under a new name beside it
    // ("storage-measurements.unreadable-<now in UTC>.json"), so that measuring can go on from an
    // empty cache; a failure to move it throws FileError and leaves it in place. After a
    // load, temporary files that interrupted saves left behind are removed.
    Loaded load(Date now);

    // Trims `cache` to the recordLimit records attempted most recently (a record never attempted
    // counts as the oldest), files each kept record under its item path, and replaces the file
    // atomically with them (mode 0600), creating its folder with mode 0700 when missing. Throws
    // FileError or EncodingError; the trimmed cache stays trimmed then, and the old file intact.
    void save(StorageMeasurementCache& cache);

    // Keeps the recordLimit records attempted most recently, each under its item path.
    static void trim(StorageMeasurementCache& cache);

private:
    std::string path_;
    FileSystem& fs_;
};

} // namespace kestrune
