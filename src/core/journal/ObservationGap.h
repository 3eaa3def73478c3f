#pragma once

#include "core/journal/EventWording.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <string>

namespace kestrune {

struct Event;
struct Snapshot;

// How long a quiet stretch after a capture may last before it counts as a gap in the captures.
namespace ObservationGapRule {

// The threshold for a capture interval of `interval` seconds: the larger of twice the interval and
// the interval plus 15 minutes. Nothing for an interval that is absent, not finite or not above 0.
std::optional<double> threshold(std::optional<double> interval);

// The threshold the coverage report uses for a capture whose interval is not valid: one day.
constexpr double fallbackThreshold = 86400;

} // namespace ObservationGapRule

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
    // earlier one, or nothing when the interval is not longer than their schedules allow.
    static std::optional<Event> completedEvent(const Snapshot& from, const Snapshot& to);
    // That event's title and subtitle, in English as stored or as shown.
    static std::string eventTitle(EventWording wording);
    static std::string eventSubtitle(EventWording wording);

    static ObservationGap decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const ObservationGap&, const ObservationGap&) = default;
};

} // namespace kestrune
