#pragma once

#include "core/capture/MetadataReport.h"
#include "core/journal/Application.h"
#include "core/journal/BackgroundItem.h"
#include "core/journal/EventWording.h"
#include "core/journal/FolderSize.h"
#include "core/journal/OperatingSystemObservation.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrune {

// One difference between two snapshots. It holds whole copies of the records it compares, so it
// stays readable after its snapshots have left the journal.
//
// JSON: an object with exactly one key, the case name, whose value is an object with the payload:
// "_0" for a single record, "before"/"after" for a pair, "path"/"previousItemCount" for the Trash.
// metadataChanged leaves an absent side out. Decoding ignores keys that are no case name and fails
// with "Invalid number of keys found, expected one." when there is not exactly one case key.
struct Change {
    // An extra-source entry appeared (before absent), disappeared (after absent) or changed.
    struct MetadataChanged {
        std::optional<ObservedMetadata> before;
        std::optional<ObservedMetadata> after;
        friend bool operator==(const MetadataChanged&, const MetadataChanged&) = default;
    };
    struct OperatingSystemChanged {
        OperatingSystemObservation before;
        OperatingSystemObservation after;
        friend bool operator==(const OperatingSystemChanged&,
                               const OperatingSystemChanged&) = default;
    };
    // As the later snapshot records it.
    struct ApplicationInstalled {
        Application application;
        friend bool operator==(const ApplicationInstalled&, const ApplicationInstalled&) = default;
    };
    // As the earlier snapshot recorded it.
    struct ApplicationRemoved {
        Application application;
        friend bool operator==(const ApplicationRemoved&, const ApplicationRemoved&) = default;
    };
    struct ApplicationUpdated {
        Application before;
        Application after;
        friend bool operator==(const ApplicationUpdated&, const ApplicationUpdated&) = default;
    };
    struct BackgroundAdded {
        BackgroundItem item;
        friend bool operator==(const BackgroundAdded&, const BackgroundAdded&) = default;
    };
    struct BackgroundRemoved {
        BackgroundItem item;
        friend bool operator==(const BackgroundRemoved&, const BackgroundRemoved&) = default;
    };
    struct BackgroundChanged {
        BackgroundItem before;
        BackgroundItem after;
        friend bool operator==(const BackgroundChanged&, const BackgroundChanged&) = default;
    };
    struct FolderSizeChanged {
        FolderSize before;
        FolderSize after;
        friend bool operator==(const FolderSizeChanged&, const FolderSizeChanged&) = default;
    };
    // Available bytes of the observed volume.
    struct FreeDiskSpaceChanged {
        std::int64_t before = 0;
        std::int64_t after = 0;
        friend bool operator==(const FreeDiskSpaceChanged&, const FreeDiskSpaceChanged&) = default;
    };
    struct TrashBecameEmpty {
        std::string path;
        // The number of items the earlier measurement counted in the Trash.
        std::int64_t previousItemCount = 0;
        friend bool operator==(const TrashBecameEmpty&, const TrashBecameEmpty&) = default;
    };

    // The cases in declaration order; payload.index() is the case number.
    using Payload =
        std::variant<MetadataChanged, OperatingSystemChanged, ApplicationInstalled,
                     ApplicationRemoved, ApplicationUpdated, BackgroundAdded, BackgroundRemoved,
                     BackgroundChanged, FolderSizeChanged, FreeDiskSpaceChanged, TrashBecameEmpty>;

    Payload payload;

    static Change metadataChanged(std::optional<ObservedMetadata> before,
                                  std::optional<ObservedMetadata> after);
    static Change operatingSystemChanged(OperatingSystemObservation before,
                                         OperatingSystemObservation after);
    static Change applicationInstalled(Application application);
    static Change applicationRemoved(Application application);
    static Change applicationUpdated(Application before, Application after);
    static Change backgroundAdded(BackgroundItem item);
    static Change backgroundRemoved(BackgroundItem item);
    static Change backgroundChanged(BackgroundItem before, BackgroundItem after);
    static Change folderSizeChanged(FolderSize before, FolderSize after);
    static Change freeDiskSpaceChanged(std::int64_t before, std::int64_t after);
    static Change trashBecameEmpty(std::string path, std::int64_t previousItemCount);

    // The case name as written in JSON: "applicationInstalled", ...
    std::string_view caseName() const;

    template <class Case> const Case* as() const { return std::get_if<Case>(&payload); }

    static Change decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const Change&, const Change&) = default;
};

// A package change's values as shown, "Not present" for a missing side: dpkg's versions without
// their epochs, unless only the epochs tell them apart.
std::pair<std::string, std::string>
shownPackageValues(const Change::MetadataChanged& change,
                   EventWording wording = EventWording::shown());

} // namespace kestrune
