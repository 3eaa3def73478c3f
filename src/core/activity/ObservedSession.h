#pragma once

#include "core/activity/BatteryObservation.h"
#include "core/journal/EventWording.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <string>

namespace kestrune {

// A closed interval between two observed notifications (a sleep, a charge, a Bluetooth
// connection), with the power-source readings taken at either end when there were any. It does
// not measure the underlying state itself: only when the system was told.
struct ObservedSession {
    Date startedAt;
    Date endedAt;
    std::optional<BatteryObservation> initialBattery;
    std::optional<BatteryObservation> finalBattery;

    // Nothing when endedAt lies before startedAt, or when the two cannot be ordered (not a
    // number), since such an interval could not be written to a file.
    static std::optional<ObservedSession>
    make(Date startedAt, Date endedAt,
         std::optional<BatteryObservation> initialBattery = std::nullopt,
         std::optional<BatteryObservation> finalBattery = std::nullopt);

    // endedAt − startedAt, in seconds.
    double duration() const;
    // "Under a minute", "7 min" or "26 hr 5 min", from the whole minutes of duration().
    std::string durationLabel(EventWording wording = EventWording::shown()) const;

    static ObservedSession decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const ObservedSession&, const ObservedSession&) = default;
};

} // namespace kestrune
