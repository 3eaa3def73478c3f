#pragma once

#include "core/journal/Application.h"
#include "core/journal/FolderSize.h"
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
#include <vector>

namespace kestrune {

// What one size measurement is about: an application bundle or a folder, with the metadata that
// tells whether it changed after it was measured. Its identity is `path`.
struct StorageMeasurementItem {
    std::string path;
    // The application's name, or the folder's last path component.
    std::string name;
    // The bundle identifier, or "directory:" followed by the standardised folder path.
    std::string identifier;
    // Empty for a folder.
    std::string version;
    // Empty for a folder.
    std::string build;
    std::optional<Date> modified;

    // The item of one application, its fields copied (`bundleID` as `identifier`).
    static StorageMeasurementItem application(const Application& application);

    // The item of one folder: `path` is the given path standardised lexically ("." and ".."
    // removed, symbolic links not resolved), `name` the last component of the path as given,
    // `identifier` "directory:" + `path`, version and build empty.
    static StorageMeasurementItem directory(std::string_view path,
                                            std::optional<Date> modified = std::nullopt);

    static StorageMeasurementItem decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const StorageMeasurementItem&, const StorageMeasurementItem&) = default;
};

// Everything known about one item: the last successful measurement (`bytes`, `measuredAt`,
// `measuredItem` belong together), the last attempt and why it failed. Its identity is
// `item.path`.
struct StorageMeasurementRecord {
    // The item as most recently observed. Shared with the measured item when both are the same,
    // and with earlier snapshots' records of the same item: a record measured again at every
    // capture still holds its texts once.
    Shared<StorageMeasurementItem> item;
    // Bytes per child of the measured folder, by the child's name.
    std::optional<SizesByName> breakdown;
    // False when `breakdown` lists only some children; absent in records that never stated it.
    std::optional<bool> breakdownComplete;
    std::optional<std::int64_t> allocatedBytes;
    // Seconds spent by the last attempt.
    std::optional<double> lastAttemptDuration;
    std::optional<std::int64_t> visitedEntries;
    // Logical size of the last successful measurement.
    std::optional<std::int64_t> bytes;
    std::optional<Date> measuredAt;
    // The item as it was when `bytes` was measured.
    std::optional<Shared<StorageMeasurementItem>> measuredItem;
    // When the last attempt ended.
    std::optional<Date> attemptedAt;
    // Attempts in a row that ended without a size.
    std::int64_t attempts = 0;
    // Why the last attempt did not produce a size (a user-facing message).
    std::optional<std::string> issue;

    const std::string& id() const { return item->path; }

    // True when the stored size was taken of the item as currently observed: a size and a
    // measured item are present, there is no issue, and identifier, version, build and modified
    // (both absent counts as equal) are the same. Path and name are not compared.
    bool matchesObservedMetadata() const;

    // The record as a measured folder, absent without `bytes`. A partial breakdown
    // (`breakdownComplete` false) becomes an empty one; `rollingMeasurement` is false.
    std::optional<FolderSize> folderSize() const;

    static StorageMeasurementRecord decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const StorageMeasurementRecord&,
                           const StorageMeasurementRecord&) = default;
};

// The records of one set of items, as seen at one moment.
struct StorageMeasurementReport {
    // Shared with the reports of earlier snapshots that hold the same record.
    std::vector<Shared<StorageMeasurementRecord>> records;
    // When the collection that made the report started its work.
    Date observedAt;

    // Records whose matchesObservedMetadata() is true.
    std::int64_t matchingCount() const;
    // Records with `bytes`, whatever their issue.
    std::int64_t measuredCount() const;
    // The sum of `bytes` (absent adds 0), saturating at the int64 limits.
    std::int64_t knownBytes() const;

    static StorageMeasurementReport decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const StorageMeasurementReport&,
                           const StorageMeasurementReport&) = default;
};

} // namespace kestrune
