/*
 * Reads one path's status through the FileTreeSystem and derives sizes and dates from that stored
 * copy, without asking the file system again.
 */
#include "core/capture/StorageFileMetadata.h"

#include "core/capture/StorageMeasurementFailure.h"
#include "core/platform/Checked.h"

#include <algorithm>
#include <fcntl.h>
#include <string>

namespace kestrune {

StorageFileMetadata StorageFileMetadata::read(std::string_view path, FileTreeSystem& system) {
    const std::string owned(path);
    TreeEntryStatus status;
    // An embedded NUL would end the C string early, so the status of a different, shorter path
    // would be read.
    if (owned.empty() || owned.find('\0') != std::string::npos ||
        system.status(AT_FDCWD, owned.c_str(), owned, status) != 0) {
        throw StorageMeasurementError(StorageMeasurementFailure::unreadable);
    }
    return StorageFileMetadata(status, system.isCloudOnly(owned, status));
}

std::int64_t StorageFileMetadata::size() const {
    return std::max<std::int64_t>(status_.size, 0);
}

std::int64_t StorageFileMetadata::allocatedBytes() const {
    // For example, 8 blocks give 4096 bytes; -1 gives 0.
    return Checked::mul(std::max<std::int64_t>(status_.blocks, 0), 512);
}

Date StorageFileMetadata::modified() const {
    return Date::fromUnix(static_cast<double>(status_.modifiedSeconds) +
                          static_cast<double>(status_.modifiedNanoseconds) / 1e9);
}

} // namespace kestrune
