#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstdint>
#include <optional>

namespace kestrune {

// One reading of the Mac's power source. Readings made with make() keep `percentage` within
// 0...100; readings decoded from a file are taken as stored and may not.
struct BatteryObservation {
    bool externalPower = false;
    std::optional<std::int64_t> percentage;
    // Absent when the reading does not tell, which is not the same as false.
    std::optional<bool> charging;
    std::optional<bool> fullyCharged;

    // Stores the values as given, except that a percentage below 0 or above 100 becomes absent.
    static BatteryObservation make(bool externalPower,
                                   std::optional<std::int64_t> percentage = std::nullopt,
                                   std::optional<bool> charging = std::nullopt,
                                   std::optional<bool> fullyCharged = std::nullopt);

    static BatteryObservation decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const BatteryObservation&, const BatteryObservation&) = default;
};

} // namespace kestrune
