#pragma once

#include "core/activity/SystemActivity.h"
#include "core/activity/VolumeContext.h"
#include "core/capture/StorageMeasurement.h"
#include "core/history/InstallationRecord.h"
#include "core/journal/Change.h"
#include "core/journal/EventCategory.h"
#include "core/journal/Importance.h"
#include "core/journal/ObservationGap.h"
#include "core/memory/MemoryRecord.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One entry of the timeline: a group of differences between two captures, a gap in the captures,
// or a record of another history (live activity, memory, installations) made into an event at run
// time. Embedded records are copies, so an event stays complete after its source is gone.
struct Event {
    // Unique in the merged history; each producer has its own form ("coverage-…", "memory-…",
    // "installation-…").
    std::string id;
    Date timestamp;
    // Start of the interval within which the difference happened; equals `timestamp` for events
    // of a single moment.
    Date intervalStart;
    // As the producer wrote them, in English whatever the language: what the journal stores and
    // exports carry. Windows show the display texts derived from the event.
    std::string title;
    std::string subtitle;
    EventCategory category = EventCategory::applications;
    Importance importance = Importance::prominent;
    // In the order the grouping put them; empty for events that do not come from a comparison.
    std::vector<Change> changes;
    std::optional<std::string> path;
    std::optional<std::string> identifier;
    std::optional<std::string> appID;
    // Name of the symbol image drawn for the event.
    std::string symbol;
    std::optional<StorageMeasurementRecord> applicationSizeBefore;
    std::optional<StorageMeasurementRecord> applicationSizeAfter;
    std::optional<VolumeContext> volumeContext;
    std::optional<StorageMeasurementRecord> removedApplicationSize;
    std::optional<InstallationRecord> installationRecord;
    // The other records of the APT run that `installationRecord` leads, shown folded under it
    // (installationRunEvents); empty for an event of one record.
    std::vector<InstallationRecord> foldedInstallations;
    std::optional<SystemActivity> systemActivity;
    std::optional<ObservationGap> observationGap;
    std::optional<MemoryRecord> memory;

    // Decodes completely or throws DecodingError: no defaults for required keys, unknown keys
    // skipped, an unknown category or importance text or a failing embedded record fails.
    static Event decode(JsonValue& value);
    // Required fields always, optional ones only when present.
    void encode(JsonWriter& writer) const;

    // The texts windows show, in the user's language, derived from the event's content on every
    // read; the stored title and subtitle are the fallback where the content cannot make them
    // again (an older journal's words). Pure; never fail.
    std::string displayTitle() const;
    std::string displaySubtitle() const;

    // Every field, embedded records by their own equality.
    friend bool operator==(const Event&, const Event&) = default;
};

} // namespace kestrune
