#pragma once

#include "core/capture/StorageMeasurement.h"
#include "core/journal/FolderSize.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kestrune {

// The measurement of one storage root, one level deep: its direct files, and its child folders as
// the storage scanner measured them. Reports made by a capture always carry `itemCount`,
// `directAllocatedBytes` and `directFileSizes`; reports from older journals may lack them.
struct FolderStorageReport {
    // The root's path, symbolic links resolved and standardised.
    std::string path;
    // The root's last component; "Trash" for ".Trash".
    std::string name;
    // Logical size of the regular files directly in the root.
    std::int64_t directFileBytes = 0;
    // One record per child folder.
    StorageMeasurementReport children;
    // When the report was completed.
    Date sampledAt;
    // Direct entries of the root, of every kind.
    std::optional<std::int64_t> itemCount;
    // Allocated size of the direct files (512-byte blocks × 512).
    std::optional<std::int64_t> directAllocatedBytes;
    // Logical size of each direct file, by file name.
    std::optional<Shared<FileSizes>> directFileSizes;

    // The root's total, absent while any child record lacks a size. The breakdown holds each
    // child's bytes under its item name (equal names summed) and, when above 0, the direct file
    // bytes added to FolderSize::directFilesKey; `allocatedBytes` is present only when the root
    // and every child know theirs; `rollingMeasurement` is true and `measuredAt` is `sampledAt`.
    // Sums saturate at the int64 limits.
    std::optional<FolderSize> folderSize() const;

    static FolderStorageReport decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const FolderStorageReport&, const FolderStorageReport&) = default;
};

} // namespace kestrune
