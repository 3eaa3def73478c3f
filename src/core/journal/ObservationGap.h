#pragma once

#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <string>

namespace kestrune {

struct Event;
struct Snapshot;

// One interval without saved captures although the schedule called for them.
struct ObservationGap {
    // The capture before the interval, or the window's start when the interval began earlier.
    Date start;
    // The next capture, or the window's end for an interval still running.
    Date end;
    // True when no capture followed.
    bool isOngoing = false;

    // start and end as seconds since 1970 in shortest round-trip decimal, joined by "-":
    // "978307200.0-978310800.0". Gaps that differ only in isOngoing share it.
    std::string id() const;

    // The "Captures Resumed" event for the interval between two consecutive captures, `from` the
    // earlier one, or nothing when the interval is not longer than their schedules allow. Defined
    // with the coverage report; include "core/journal/ObservationCoverage.h" to call it.
    static std::optional<Event> completedEvent(const Snapshot& from, const Snapshot& to);

    static ObservationGap decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const ObservationGap&, const ObservationGap&) = default;
};

} // namespace kestrune
