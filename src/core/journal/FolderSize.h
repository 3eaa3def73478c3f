#pragma once

#include "core/journal/FileSizes.h"
#include "core/journal/SizesByName.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Shared.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The measurement of one folder tree. Its identity is `path`.
struct FolderSize {
    // The breakdown key under which the regular files lying directly in a folder are summed. A
    // child folder of that very name shares the entry.
    static constexpr std::string_view directFilesKey = "Files in folder";

    std::string path;
    std::string name;
    // Logical size of the regular files in the tree.
    std::int64_t bytes = 0;
    // Bytes per direct child folder, by the child's name, plus directFilesKey.
    SizesByName breakdown;
    // Logical size of each regular file lying directly in the folder, by file name.
    // Shared with the storage report it was taken from, and with earlier snapshots that measured
    // the same files.
    std::optional<Shared<FileSizes>> directFileSizes;
    std::optional<std::int64_t> allocatedBytes;
    // Entries directly inside the folder, when the measurement counted them.
    std::optional<std::int64_t> itemCount;
    // True when the total was assembled from child measurements of different times. Absent
    // counts as false wherever it is read.
    std::optional<bool> rollingMeasurement;
    // When the size was taken, for a size from recorded measurements; absent means at the
    // snapshot's timestamp.
    std::optional<Date> measuredAt;

    // The measuring code's constructor, arguments in its own order; `rollingMeasurement` is always
    // present.
    static FolderSize make(std::string path, std::string name, std::int64_t bytes,
                           SizesByName breakdown, std::optional<Date> measuredAt = std::nullopt,
                           bool rollingMeasurement = false,
                           std::optional<std::int64_t> itemCount = std::nullopt,
                           std::optional<std::int64_t> allocatedBytes = std::nullopt,
                           std::optional<Shared<FileSizes>> directFileSizes = std::nullopt);

    const std::string& id() const { return path; }

    // True for the user's XDG Trash folder and when the last component of `path` is exactly
    // ".Trash" (case-sensitive; a trailing "/" is ignored).
    bool isTrash() const;

    static FolderSize decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const FolderSize&, const FolderSize&) = default;
};

} // namespace kestrune
