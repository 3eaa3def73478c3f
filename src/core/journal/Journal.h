#pragma once

#include "core/history/InstallationRecord.h"
#include "core/journal/Baseline.h"
#include "core/journal/Event.h"
#include "core/journal/Snapshot.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune {

// The whole persisted history in one value: the document of "journal.json". A default-constructed
// journal is the empty one. A journal read from a file is taken as it is, even beyond the limits
// below; the next append trims it.
struct Journal {
    static constexpr std::size_t snapshotLimit = 720;
    static constexpr std::size_t eventLimit = 10000;

    // 1 for every journal this system writes; decoding accepts any number, the store refuses
    // others.
    std::int64_t schemaVersion = 1;
    // In the order they were appended, oldest first.
    std::vector<Snapshot> snapshots;
    // Capture and gap events in the order they were appended.
    std::vector<Event> events;
    // In the order they were saved; never trimmed.
    std::vector<Baseline> baselines;
    // Carried through the file unchanged.
    std::optional<Date> lastChecked;
    // Kept by the installation import.
    std::optional<std::vector<InstallationRecord>> importedInstallations;
    // When the one-time import of recent installation history was completed.
    std::optional<Date> initialHistoryImportCompletedAt;
    // The latest timestamp among all events that retention has removed; absent until the first
    // removal, and it never moves backwards.
    std::optional<Date> eventsPrunedThrough;

    // Adds a capture. When comparingPrevious is true and there is a previous snapshot (the last
    // one appended, whatever its time), the events of the comparison are appended, then the gap
    // event when the captures lie too far apart. Then the oldest-appended snapshots and events are
    // dropped by position beyond the limits, moving eventsPrunedThrough forward. Nothing else is
    // checked: the same snapshot appended twice is stored twice.
    void append(Snapshot snapshot, bool comparingPrevious);

    static Journal decode(JsonValue& value);
    // Throws EncodingError for a number that is not finite.
    void encode(JsonWriter& writer) const;

    friend bool operator==(const Journal&, const Journal&) = default;
};

} // namespace kestrune
