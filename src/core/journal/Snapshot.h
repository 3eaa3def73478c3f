#pragma once

#include "core/activity/VolumeContext.h"
#include "core/capture/FolderStorageReport.h"
#include "core/capture/MetadataReport.h"
#include "core/capture/StorageMeasurement.h"
#include "core/journal/Application.h"
#include "core/journal/BackgroundItem.h"
#include "core/journal/Coverage.h"
#include "core/journal/FolderSize.h"
#include "core/journal/OperatingSystemObservation.h"
#include "core/journal/ScanTiming.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Shared.h"
#include "core/platform/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One capture: everything the system saw at one moment. Its identity is `id`. An absent optional
// field means "not observed", never zero or empty.
struct Snapshot {
    Uuid id;
    Date timestamp;
    // In the order the inventory produced them.
    // Shared with earlier snapshots that hold the same record, as are the background items.
    std::vector<Shared<Application>> applications;
    std::vector<Shared<BackgroundItem>> backgroundItems;
    // One measurement per storage root that was measured.
    std::vector<FolderSize> folders;
    // The volume that holds the home folder.
    std::optional<VolumeContext> volumeContext;
    // Available capacity of that volume.
    std::optional<std::int64_t> freeBytes;
    // The UUID text of that volume; free space is compared only between equal ones.
    std::optional<std::string> volumeID;
    Coverage coverage;
    std::optional<std::vector<FolderStorageReport>> folderStorage;
    std::optional<StorageMeasurementReport> applicationStorage;
    // The schedule's interval in seconds at the time of the capture.
    std::optional<double> expectedCaptureInterval;
    std::optional<OperatingSystemObservation> operatingSystem;
    // Wall-clock seconds of the whole capture.
    std::optional<double> captureDuration;
    // One report per extra history source that was read.
    std::optional<std::vector<MetadataReport>> additionalReports;
    std::optional<std::vector<ScanTiming>> scanTimings;

    // The capture's constructor, arguments in its own order; the fields it does not name stay
    // absent.
    static Snapshot make(Uuid id, Date timestamp, std::vector<Shared<Application>> applications,
                         std::vector<Shared<BackgroundItem>> backgroundItems,
                         std::vector<FolderSize> folders,
                         std::optional<std::int64_t> freeBytes = std::nullopt,
                         std::optional<std::string> volumeID = std::nullopt, Coverage coverage = {},
                         std::optional<double> expectedCaptureInterval = std::nullopt);

    static Snapshot decode(JsonValue& value);
    // Throws EncodingError for a number that is not finite.
    void encode(JsonWriter& writer) const;

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

} // namespace kestrune
