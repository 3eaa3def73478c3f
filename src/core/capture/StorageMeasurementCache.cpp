#include "core/capture/StorageMeasurementCache.h"

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "core/platform/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kestrune {

namespace {

// The temporary name Files::writeAtomically gives its new contents: "." + the target's name (at
// most 200 bytes) + ".tmp-" + eight upper-case hexadecimal digits.
bool isTemporaryOf(std::string_view candidate, std::string_view target) {
    const std::string prefix = "." + std::string(target.substr(0, 200)) + ".tmp-";
    if (candidate.size() != prefix.size() + 8 || !candidate.starts_with(prefix)) {
        return false;
    }
    return std::ranges::all_of(candidate.substr(prefix.size()), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    });
}

} // namespace

StorageMeasurementCache decodeStorageMeasurementCache(std::string_view json) {
    return decodeJson<StorageMeasurementCache>(json);
}

std::string encodeStorageMeasurementCache(const StorageMeasurementCache& cache) {
    return encodeJson(cache);
}

StorageMeasurementCacheFile::StorageMeasurementCacheFile(std::string path, FileSystem& fs)
    : path_(std::move(path)), fs_(fs) {}

StorageMeasurementCacheFile::Loaded StorageMeasurementCacheFile::load() {
    Loaded loaded;
    std::optional<FileStatus> status;
    try {
        status = fs_.status(path_, true);
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, path_, "Couldn’t read");
    }
    if (status) {
        const Bytes bytes = Files::readFile(path_, fs_);
        try {
            loaded.cache = decodeStorageMeasurementCache(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const DecodingError&) {
            // Kept for whoever wants to look at it; a damaged cache must not stop measuring for
            // good, and its records can all be measured again.
            const std::string aside = path_ + ".damaged-" + Uuid::random().text().substr(0, 8);
            Files::renameNoReplace(path_, aside, fs_);
            const std::string folder = Paths::parent(path_);
            Files::syncFolder(folder.empty() ? "." : folder, fs_);
            loaded.setAsidePath = aside;
        }
    }
    removeLeftovers();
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

// Only names of the form an atomic write of this file creates, and only regular files: anything
// else beside the cache is not ours to remove. Failures are ignored; the next load tries again.
void StorageMeasurementCacheFile::removeLeftovers() {
    const std::string folder = Paths::parent(path_);
    const std::string name = Paths::lastComponent(path_);
    try {
        for (const std::string& entry : fs_.list(folder.empty() ? "." : folder)) {
            if (!isTemporaryOf(entry, name)) {
                continue;
            }
            const std::string leftover = Paths::appending(folder, entry);
            const auto status = fs_.status(leftover, false);
            if (status && status->kind == FileKind::regular) {
                fs_.unlink(leftover);
            }
        }
    } catch (const FileError&) {
    }
}

} // namespace kestrune
