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
    std::optional<FileStatus> status;
    try {
        status = fs_.status(path_, true);
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, path_, "Couldn’t read");
    }
    if (status) {
        // Kept for whoever wants to look at it; a damaged cache must not stop measuring for good,
        // and its records can all be measured again.
        const auto setAside = [&] { loaded.setAsideName = Files::keepUnreadable(path_, now, fs_); };
        Bytes bytes;
        try {
            bytes = Files::readBounded(path_, maxFileBytes, fs_);
        } catch (const FileError& error) {
            if (error.code != EFBIG) {
                throw;
            }
            setAside();
        }
        if (!loaded.setAsideName) {
            try {
                loaded.cache = decodeStorageMeasurementCache(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            } catch (const DecodingError&) {
                setAside();
            }
        }
    }
    Files::removeTemporaryFiles(path_, fs_);
    return loaded;
}

void StorageMeasurementCacheFile::save(StorageMeasurementCache& cache) {
    trim(cache);
    const std::string json = encodeStorageMeasurementCache(cache);
    const std::string folder = Paths::parent(path_);
    if (!folder.empty()) {
        Files::createDirectories(folder, fs_);
    }
    Files::writeAtomically(path_, json, fs_);
}

void StorageMeasurementCacheFile::trim(StorageMeasurementCache& cache) {
    std::vector<StorageMeasurementRecord*> records;
    records.reserve(cache.size());
    for (auto& [path, record] : cache) {
        records.push_back(&record);
    }
    const auto attempted = [](const StorageMeasurementRecord* record) {
        return record->attemptedAt.value_or(Date(-std::numeric_limits<double>::infinity()));
    };
    std::ranges::stable_sort(
        records, [&](const auto* a, const auto* b) { return attempted(a) > attempted(b); });
    if (records.size() > recordLimit) {
        records.resize(recordLimit);
    }
    StorageMeasurementCache kept;
    for (StorageMeasurementRecord* record : records) {
        // Two records of one item exist only in a file edited by hand; the newer one stays.
        kept.try_emplace(record->item.path, std::move(*record));
    }
    cache = std::move(kept);
}

} // namespace kestrune
